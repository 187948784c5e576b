// SPDX-License-Identifier: MIT
#include "interactive/console_split.h"

#include <optional>
#include <string>
#include <utility>

#include "errors/program_error.h"
#include "interactive/console_progress.h"
#include "interactive/split_steps.h"
#include "log/callers_names.h"
#include "log/name_field.h"
#include "log/rename_probe.h"

namespace logsnip {

void SplitLog(Console& console, StepRunner& steps, Drives& drives, OpenFiles& files,
              const SplitJob& job) {
  // The probe always fails: the trap carries on at line 310 when
  // "callers.new" is absent and ends the run when it exists.
  steps.Run(Line::k300, [&] { RaiseIfFailed(RenameProbe(drives, NewCallersField())); });
  // Files 2 and 3, each created where its name leads.
  const auto create = [&](int number, const NameField& field) {
    std::optional<RecordFile> file;
    RaiseIfFailed(drives.CreateNew(field, &file));
    RaiseIfFailed(files.Put(number, *std::move(file)));
  };
  steps.Run(Line::k310, [&] { create(OpenFiles::kSaved, job.saved_name); });
  steps.Run(Line::k320, [&] { create(OpenFiles::kNewCallers, NewCallersField()); });
  ConsoleProgress progress(console);
  CopyTally saved_tally;
  CopyTally new_tally;
  RecordFile* const callers = files.Get(OpenFiles::kCallers);
  RecordFile* const saved = files.Get(OpenFiles::kSaved);
  RecordFile* const new_callers = files.Get(OpenFiles::kNewCallers);
  // Each is open here: a failure to open one has ended the run.
  if (callers == nullptr || saved == nullptr || new_callers == nullptr) {
    Raise(ErrorNumber::kBadFileNumber);
  }
  CopyBoth(progress, steps, *callers, saved, new_callers, job, saved_tally, new_tally);
}

}  // namespace logsnip
