// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_RENAME_PROBE_H_
#define LOGSNIP_LOG_RENAME_PROBE_H_

#include <string_view>

#include "log/drives.h"

namespace logsnip {

// Tells whether a file of this name exists by renaming it to its own name,
// which never renames anything: always raises. kBadFileName for a text that
// is no valid name, kFileNotFound when no ordinary file has its name field
// (in any letter case), kFileAlreadyExists when one has; a drive that is not
// ready or cannot be read raises its own number instead. Opens nothing.
[[noreturn]] void RenameProbe(Drives& drives, std::string_view name);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_RENAME_PROBE_H_
