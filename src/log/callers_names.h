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

// The name fields of the two names above (names that the name rules
// accept). Never fail.
NameField CallersField();
NameField NewCallersField();

// Puts into `*names` whether `field` names the new CALLERS file in the
// current directory, in any letter case and through any drive whose
// directory is the current one. Returns, for the new CALLERS file's name
// on a drive that is not ready, kDiskNotReady or the disk's failure.
[[nodiscard]] SystemFailure NamesNewCallersFile(Drives& drives, const NameField& field,
                                                bool* names);
// Puts into `*names` whether `field` names the CALLERS file itself in the
// current directory, in any letter case and through any drive whose
// directory is the current one. Returns as NamesNewCallersFile does.
[[nodiscard]] SystemFailure NamesCallersFile(Drives& drives, const NameField& field, bool* names);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_CALLERS_NAMES_H_
