// SPDX-License-Identifier: MIT
#include "log/callers_names.h"

#include "log/letter_case.h"

namespace logsnip {

namespace {

NameField FieldOf(std::string_view name) {
  NameField field;
  static_cast<void>(ParseNameField(name, &field));  // a name that the rules accept
  return field;
}

// Whether `field` names the file `own` of the current directory.
SystemFailure NamesFileOfCurrentDirectory(Drives& drives, const NameField& field,
                                          const NameField& own, bool* names) {
  *names = false;
  if (!EqualIgnoringCase(DesignatedName(field), DesignatedName(own))) return {};
  // A drive may name the current directory under another path ("./", its
  // absolute path, a link), so the directories are compared on the disk.
  return drives.SameDirectory(field, own, names);
}

}  // namespace

NameField CallersField() {
  return FieldOf(kCallersName);
}

NameField NewCallersField() {
  return FieldOf(kNewCallersName);
}

SystemFailure NamesNewCallersFile(Drives& drives, const NameField& field, bool* names) {
  return NamesFileOfCurrentDirectory(drives, field, NewCallersField(), names);
}

SystemFailure NamesCallersFile(Drives& drives, const NameField& field, bool* names) {
  return NamesFileOfCurrentDirectory(drives, field, CallersField(), names);
}

}  // namespace logsnip
