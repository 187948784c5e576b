// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LOG_COPY_H_
#define LOGSNIP_LOG_LOG_COPY_H_

#include <cstddef>
#include <cstdint>
#include <functional>

#include "log/log_reader.h"
#include "log/log_split.h"
#include "log/record_file.h"
#include "log/split_progress.h"

namespace logsnip {

// The most bytes of kept records that LogCopy gathers for one write.
inline constexpr std::size_t kOutputPiece = std::size_t{2} * 1024 * 1024;

// One copy's stretch of source records of a log of any size, and where
// its output stands.
struct LogRange {
  Copy copy = Copy::kSaved;
  std::int64_t first = 1;        // the first source record to read
  std::int64_t last = 0;         // the last one (none when below `first`)
  std::int64_t next_output = 1;  // the output record number of the next kept record
};

// One copy of the command-line form, over a log of any size: the source
// records of `range`, read forward from `log`, in order, each reported to
// `progress` and followed by its stop question, go through the keep rule
// (Kept, the record after each in `log`, by number, as its next record);
// the kept ones are appended to `target`, which holds the
// `range.next_output - 1` records kept before, in writes of up to
// kOutputPiece bytes. Counts into `tally` and advances `range`. Sets
// `*stopped` when `progress` asked to stop, what was gathered unwritten.
// `writing`, when given, is told true before each write and false after
// it that succeeds, so that a failure can be laid to the right file.
// Returns the failure of reading `log` or of writing `target`, which ends
// the copy at once.
[[nodiscard]] SystemFailure LogCopy(SplitProgress& progress, LogReader& log, LogRange& range,
                                    CopyTally& tally, RecordFile& target, bool* stopped,
                                    const std::function<void(bool writing)>& writing = {});

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LOG_COPY_H_
