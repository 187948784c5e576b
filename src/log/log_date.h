// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LOG_DATE_H_
#define LOGSNIP_LOG_LOG_DATE_H_

#include <cstddef>

namespace logsnip {

// Characters of a date as the log writes it and the operator types it
// ("mm-dd-yy").
inline constexpr std::size_t kDateLength = 8;

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LOG_DATE_H_
