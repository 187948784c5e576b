// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_CALLERS_NAMES_H_
#define LOGSNIP_LOG_CALLERS_NAMES_H_

#include <string_view>

namespace logsnip {

// The CALLERS file that the run splits, on the default drive.
inline constexpr std::string_view kCallersName = "callers";
// The new CALLERS file that takes the records after the cut.
inline constexpr std::string_view kNewCallersName = "callers.new";

}  // namespace logsnip

#endif  // LOGSNIP_LOG_CALLERS_NAMES_H_
