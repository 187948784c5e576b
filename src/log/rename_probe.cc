// SPDX-License-Identifier: MIT
#include "log/rename_probe.h"

#include <string>

namespace logsnip {

SystemFailure RenameProbe(Drives& drives, const NameField& field) {
  // Old and new names are the same: the old one must exist, and then the
  // new one always does.
  std::string name;
  if (SystemFailure error = drives.FindExisting(field, &name); !error.ok()) return error;
  return Refusal(ErrorNumber::kFileAlreadyExists);
}

}  // namespace logsnip
