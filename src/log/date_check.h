#ifndef LOGSNIP_LOG_DATE_CHECK_H_
#define LOGSNIP_LOG_DATE_CHECK_H_

#include <string_view>

namespace logsnip {

// The date check of the final date entry: 8 characters, the first "-" at
// position 3, the first "-" from position 4 on at position 6, characters
// 1-2 reading as a month 1 to 12 and characters 4-5 as a day 1 to 31 by
// their numeric value. Characters 7-8 are not examined.
bool IsValidFinalDate(std::string_view typed);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_CHECK_H_
