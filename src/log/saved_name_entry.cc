// SPDX-License-Identifier: MIT
#include "log/saved_name_entry.h"

#include "log/callers_names.h"
#include "log/letter_case.h"
#include "log/line_entry.h"
#include "log/name_field.h"
#include "log/rename_probe.h"

namespace logsnip {

bool NamesNewCallersFile(Drives& drives, std::string_view text) {
  const NameField field = ParseNameField(text);
  const NameField new_callers = ParseNameField(kNewCallersName);
  // A drive may name the current directory under another path ("./", its
  // absolute path, a link), so the directories are compared on the disk.
  return EqualIgnoringCase(DesignatedName(field), DesignatedName(new_callers)) &&
         drives.SameDirectory(field, new_callers);
}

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
    name.names_new_callers_file = NamesNewCallersFile(drives, name.text);
    if (name.names_new_callers_file) Raise(ErrorNumber::kFileAlreadyExists);
    RenameProbe(drives, name.text);
  }) == Continuation::kLine600);
  // Line 620: return.
}

}  // namespace logsnip
