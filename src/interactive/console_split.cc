// SPDX-License-Identifier: MIT
#include "interactive/console_split.h"

#include "interactive/console_progress.h"
#include "log/callers_names.h"
#include "log/name_field.h"
#include "log/rename_probe.h"

namespace logsnip {

void SplitLog(Console& console, StepRunner& steps, Drives& drives, OpenFiles& files,
              const SplitJob& job) {
  // The probe always raises: the trap carries on at line 310 when
  // "callers.new" is absent and ends the run when it exists.
  steps.Run(Line::k300, [&] { RenameProbe(drives, ParseNameField(kNewCallersName)); });
  steps.Run(Line::k310, [&] { files.Put(OpenFiles::kSaved, drives.CreateNew(job.saved_name)); });
  steps.Run(Line::k320, [&] {
    files.Put(OpenFiles::kNewCallers, drives.CreateNew(ParseNameField(kNewCallersName)));
  });
  ConsoleProgress progress(console);
  CopyTally saved_tally;
  CopyTally new_tally;
  CopyBoth(progress, steps, files.Get(OpenFiles::kCallers), &files.Get(OpenFiles::kSaved),
           &files.Get(OpenFiles::kNewCallers), job, saved_tally, new_tally);
}

}  // namespace logsnip
