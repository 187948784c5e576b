// SPDX-License-Identifier: MIT
#include "log/rename_probe.h"

#include "errors/error_number.h"
#include "log/name_field.h"

namespace logsnip {

void RenameProbe(Drives& drives, std::string_view name) {
  // Old and new names are the same text: the old one must exist, and then
  // the new one always does.
  NameField field = ParseNameField(name);
  drives.FindExisting(field);
  Raise(ErrorNumber::kFileAlreadyExists);
}

}  // namespace logsnip
