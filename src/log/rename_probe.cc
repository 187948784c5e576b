// SPDX-License-Identifier: MIT
#include "log/rename_probe.h"

#include <string>

namespace logsnip {

ErrorNumber RenameProbe(Drives& drives, const NameField& field) {
  // Old and new names are the same: the old one must exist, and then the
  // new one always does.
  std::string path;
  if (ErrorNumber error = drives.FindExisting(field, &path); error != ErrorNumber::kNone) {
    return error;
  }
  return ErrorNumber::kFileAlreadyExists;
}

}  // namespace logsnip
