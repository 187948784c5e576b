// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_CALLERS_NAMES_H_
#define LOGSNIP_LOG_CALLERS_NAMES_H_

#include <string_view>

#include "log/drives.h"
#include "log/name_field.h"

namespace logsnip {

// The CALLERS file that the run splits, on the default drive.
inline constexpr std::string_view kCallersName = "callers";
// The new CALLERS file that takes the records after the cut.
inline constexpr std::string_view kNewCallersName = "callers.new";

// True when `field` names the new CALLERS file in the current directory,
// in any letter case and through any drive whose directory is the current
// one. Raises, for the new CALLERS file's name on a drive that is not
// ready, kDiskNotReady or the disk's error.
bool NamesNewCallersFile(Drives& drives, const NameField& field);
// True when `field` names the CALLERS file itself in the current
// directory, in any letter case and through any drive whose directory is
// the current one. Raises as NamesNewCallersFile does.
bool NamesCallersFile(Drives& drives, const NameField& field);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_CALLERS_NAMES_H_
