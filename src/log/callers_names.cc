// SPDX-License-Identifier: MIT
#include "log/callers_names.h"

#include "log/letter_case.h"

namespace logsnip {

bool NamesNewCallersFile(Drives& drives, const NameField& field) {
  const NameField new_callers = ParseNameField(kNewCallersName);
  // A drive may name the current directory under another path ("./", its
  // absolute path, a link), so the directories are compared on the disk.
  return EqualIgnoringCase(DesignatedName(field), DesignatedName(new_callers)) &&
         drives.SameDirectory(field, new_callers);
}

}  // namespace logsnip
