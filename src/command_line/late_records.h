// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_
#define LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_

#include <chrono>
#include <optional>
#include <string>

#include "log/log_split.h"
#include "log/record_file.h"
#include "log/split_progress.h"

namespace logsnip {

// The split as far as the job has taken it: the CALLERS file and its path,
// how many of its records were read and where the cut lies, and what the
// keep rule made of them for each output.
struct SplitSoFar {
  RecordFile callers;
  std::string callers_path;
  SplitJob job;
  CopyTally saved_tally;
  CopyTally new_tally;
};

// Copies the records appended to the CALLERS file since it was read into
// the outputs, as if the split had read the longer file, until it stops
// growing. Returns why the CALLERS file cannot be replaced (it shrank,
// another file took its name, it grew by a part of a record, it kept
// growing), or nothing. Raises the disk's error.
std::optional<std::string> CatchUp(SplitProgress& progress, SplitSoFar& split, RecordFile& saved,
                                   RecordFile& fresh);

// After the rename: a writer that opened callers just before it may have
// written to the old file since. Once such writers have had `settle_time`,
// the whole records that the old file gained are kept by the keep rule and
// appended to the new callers, after whatever writers put there meanwhile.
// Returns how many were added. Raises the disk's error.
int AppendLateRecords(SplitSoFar& split, std::chrono::milliseconds settle_time);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_
