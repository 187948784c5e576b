// SPDX-License-Identifier: MIT
#include "log/rename_probe.h"

#include "errors/error_number.h"

namespace logsnip {

void RenameProbe(Drives& drives, const NameField& field) {
  // Old and new names are the same: the old one must exist, and then the
  // new one always does.
  drives.FindExisting(field);
  Raise(ErrorNumber::kFileAlreadyExists);
}

}  // namespace logsnip
