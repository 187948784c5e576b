// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_
#define LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command_line/folder.h"
#include "log/log_split.h"
#include "log/record_file.h"
#include "log/split_progress.h"

namespace logsnip {

// The split as far as the job has taken it: the CALLERS file, its name in
// its folder and its handle, how many of its records were read and where
// the cut lies (a log of any size), and what the keep rule made of them
// for each output.
struct SplitSoFar {
  RecordFile callers;
  FileHandle callers_handle;
  std::string callers_name;
  std::int64_t record_count = 0;
  std::int64_t cut_record = 0;  // the last record that goes to the saved file
  CopyTally saved_tally;
  CopyTally new_tally;
};

// Copies the records appended to the CALLERS file since it was read into
// the outputs, as if the split had read the longer file, until it stops
// growing: the new records are read forward in pieces (LogCopy), and a
// triple-zero record that ended the log before is judged again by the
// record after it now. Each output holds what its tally kept. Returns why the CALLERS file cannot
// be replaced (it shrank, another file took its name in `folder`, it grew by a part of a record, it
// kept growing), or nothing. Raises the disk's error. `writing`, when given, is told the output
// before each write to it and null after it.
std::optional<std::string> CatchUp(
    SplitProgress& progress, Folder& folder, SplitSoFar& split, RecordFile& saved,
    RecordFile& fresh, const std::function<void(const RecordFile* writing)>& writing = {});

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_
