// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_
#define LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/folder.h"
#include "command_line/job_failure.h"
#include "command_line/stderr_progress.h"
#include "log/log_split.h"
#include "log/record_file.h"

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
// record after it now. Each output holds what its tally kept. `*refusal`
// gets why the CALLERS file cannot be replaced (it shrank, another file
// took its name in `folder`, it grew by a part of a record, it kept
// growing), or nothing. The failure of the disk, about callers for a read
// and about the output (`saved_name`, `fresh_name`) for a write, or the
// stop by a signal that `progress` saw at a record.
JobFailure CatchUp(StderrProgress& progress, Folder& folder, SplitSoFar& split, RecordFile& saved,
                   std::string_view saved_name, RecordFile& fresh, std::string_view fresh_name,
                   std::optional<std::string>* refusal);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_LATE_RECORDS_H_
