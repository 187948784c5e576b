#include "log/saved_name_entry.h"

#include <algorithm>

#include "log/line_entry.h"
#include "log/log_split.h"
#include "log/name_field.h"
#include "log/rename_probe.h"

namespace logsnip {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool NamesNewCallersFile(Drives& drives, std::string_view text) {
  const NameField field = ParseNameField(text);
  const NameField new_callers = ParseNameField(kNewCallersName);
  return drives.Directory(field) == drives.Directory(new_callers) &&
         EqualIgnoringCase(DesignatedName(field), DesignatedName(new_callers));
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
  }) == Resume::kLine600);
  // Line 620: return.
}

}  // namespace logsnip
