// SPDX-License-Identifier: MIT
#include "log/callers_names.h"

#include "log/letter_case.h"

namespace logsnip {

namespace {

// Whether `field` names the file `name` of the current directory.
bool NamesFileOfCurrentDirectory(Drives& drives, const NameField& field, std::string_view name) {
  const NameField own = ParseNameField(name);
  // A drive may name the current directory under another path ("./", its
  // absolute path, a link), so the directories are compared on the disk.
  return EqualIgnoringCase(DesignatedName(field), DesignatedName(own)) &&
         drives.SameDirectory(field, own);
}

}  // namespace

bool NamesNewCallersFile(Drives& drives, const NameField& field) {
  return NamesFileOfCurrentDirectory(drives, field, kNewCallersName);
}

bool NamesCallersFile(Drives& drives, const NameField& field) {
  return NamesFileOfCurrentDirectory(drives, field, kCallersName);
}

}  // namespace logsnip
