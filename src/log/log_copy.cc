// SPDX-License-Identifier: MIT
#include "log/log_copy.h"

#include <vector>

#include "log/keep_rule.h"

namespace logsnip {

// Judges each source record by the keep rule, gathers the kept ones in memory and appends them to
// the target in large pieces. `range.next_output` counts a record once it is gathered, while
// `written` counts it only after its write succeeds, so after a stop or a failure the range can be
// ahead of the target.
SystemFailure LogCopy(SplitProgress& progress, LogReader& log, LogRange& range, CopyTally& tally,
                      RecordFile& target, bool* stopped,
                      const std::function<void(bool writing)>& writing) {
  *stopped = false;
  std::vector<std::uint8_t> gathered;
  // Room for the zero half that AppendRecords adds after an odd count.
  gathered.reserve(kOutputPiece + LogRecord{}.size());
  std::int64_t written = range.next_output - 1;
  const auto write = [&] {
    if (gathered.empty()) return SystemFailure{};
    if (writing) writing(true);
    if (SystemFailure error = target.AppendRecords(written, gathered); !error.ok()) {
      return error;
    }
    if (writing) writing(false);
    written += static_cast<std::int64_t>(gathered.size() / LogRecord{}.size());
    gathered.clear();
    return SystemFailure{};
  };
  LogRecord record;
  LogRecord next;
  for (; range.first <= range.last; ++range.first) {
    const std::int64_t index = range.first;
    progress.CopyRead(range.copy, range.next_output);
    if (progress.StopRequested()) {
      *stopped = true;
      return SystemFailure{};
    }
    if (SystemFailure error = log.Record(index, &record); !error.ok()) return error;
    bool keep = false;
    if (JudgedByNext(record)) {
      // The next record may lie beyond `range.last`; it is read only to judge this one.
      if (SystemFailure error = log.Record(index + 1, &next); !error.ok()) {
        return error;
      }
      keep = Kept(record, &next);
      if (!keep) ++tally.dropped_triple_zero;
    } else {
      keep = Kept(record, nullptr);
      if (!keep) ++tally.dropped_filler;
    }
    if (!keep) continue;
    ++tally.kept;
    ++range.next_output;
    // Equality is enough because 2097152 bytes are exactly 32768 records of 64 bytes. Writing
    // before the insert keeps the buffer within its reserved room.
    if (gathered.size() == kOutputPiece) {
      if (SystemFailure error = write(); !error.ok()) return error;
    }
    gathered.insert(gathered.end(), record.begin(), record.end());
  }
  return write();
}

}  // namespace logsnip
