// SPDX-License-Identifier: MIT
#include "interactive/saved_name_entry.h"

#include "interactive/line_entry.h"
#include "log/callers_names.h"
#include "log/name_field.h"
#include "log/rename_probe.h"

namespace logsnip {

void EnterSavedName(Console& console, StepRunner& steps, Drives& drives, SavedName& name) {
  Screen& screen = console.screen();
  do {
    steps.Run(Line::k600, [&] {
      screen.Locate(17, 1);
      // Wipes what an earlier round left on the row; printing moves the cursor, hence the second
      // Locate.
      screen.Print(Blanks(79));
      screen.Locate(17, 1);
      name.text = LineEntry(console, "Enter name of the saved CALLERS file: ");
    });
  } while (steps.Run(Line::k610, [&] {
    // The field and the flag are set before anything raises, because the trap handler chooses its
    // wording by the flag while this step is failing.
    name.field = ParseNameField(name.text);
    name.names_new_callers_file = NamesNewCallersFile(drives, name.field);
    if (name.names_new_callers_file) Raise(ErrorNumber::kFileAlreadyExists);
    RenameProbe(drives, name.field);
  }) == Continuation::kAskForNameAgain);
  // Line 620: return.
}

}  // namespace logsnip
