// SPDX-License-Identifier: MIT
#include "interactive/saved_name_entry.h"

#include "errors/program_error.h"
#include "interactive/line_entry.h"
#include "log/callers_names.h"
#include "log/name_field.h"
#include "log/rename_probe.h"

namespace logsnip {

// Repeats the entry and its check for as long as the check step comes back with kAskForNameAgain;
// another continuation accepts the name.
void EnterSavedName(Console& console, StepRunner& steps, Drives& drives, SavedName& name) {
  Screen& screen = console.screen();
  do {
    steps.Run(Line::k600, [&] {
      screen.Locate(17, 1);
      screen.Print(Blanks(79));
      screen.Locate(17, 1);
      name.text = LineEntry(console, "Enter name of the saved CALLERS file: ");
    });
  } while (steps.Run(Line::k610, [&] {
    RaiseIfFailed(ParseNameField(name.text, &name.field));
    // The flag is stored in `name` before the raise below, so it is already set when the failure
    // is handled.
    RaiseIfFailed(NamesNewCallersFile(drives, name.field, &name.names_new_callers_file));
    if (name.names_new_callers_file) Raise(ErrorNumber::kFileAlreadyExists);
    // Reached only with a name that parsed and is not the new CALLERS file's.
    RaiseIfFailed(RenameProbe(drives, name.field));
  }) == Continuation::kAskForNameAgain);
  // Line 620: return.
}

}  // namespace logsnip
