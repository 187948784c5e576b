// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_RENAME_PROBE_H_
#define LOGSNIP_LOG_RENAME_PROBE_H_

#include "errors/error_number.h"
#include "errors/system_failure.h"
#include "log/drives.h"
#include "log/name_field.h"

namespace logsnip {

// Tells whether a file of this name field exists, as renaming it to its
// own name would, without renaming anything: looks it up in its drive's
// folder (Drives::FindExisting) and always returns a failure.
// kFileNotFound when no ordinary file has the name field (in any letter
// case), kFileAlreadyExists when one has; a drive that is not ready or
// cannot be read gives its own number instead. Opens no file.
[[nodiscard]] SystemFailure RenameProbe(Drives& drives, const NameField& field);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_RENAME_PROBE_H_
