// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LOG_SPLIT_H_
#define LOGSNIP_LOG_LOG_SPLIT_H_

#include <string_view>

#include "driver/console/console.h"
#include "errors/step_runner.h"
#include "log/drives.h"
#include "log/open_files.h"

namespace logsnip {

// What the split needs to know of the run.
struct SplitJob {
  std::string_view saved_name;  // the saved CALLERS file's name as typed
  int record_count = 0;         // records of the CALLERS file (file 1)
  int cut_record = 0;           // the last record that goes to the saved file
};

// The log split: probes "callers.new", creates the saved CALLERS file
// (file 2) and "callers.new" (file 3), then copies records 1 to the cut
// record into the first and the rest into the second, dropping filler
// records and triple-zero records not followed by an on-at record, and
// numbering kept records from 1. Returns when both copies are done or the
// operator pressed Ctrl-C; the caller closes all files. Failures go to the
// error trap through `steps`.
void SplitLog(Console& console, StepRunner& steps, Drives& drives, OpenFiles& files,
              const SplitJob& job);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LOG_SPLIT_H_
