// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_INTERACTIVE_CONSOLE_SPLIT_H_
#define LOGSNIP_INTERACTIVE_CONSOLE_SPLIT_H_

#include "console/console.h"
#include "errors/step_runner.h"
#include "interactive/split_steps.h"
#include "log/drives.h"
#include "log/log_split.h"
#include "log/open_files.h"

namespace logsnip {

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

#endif  // LOGSNIP_INTERACTIVE_CONSOLE_SPLIT_H_
