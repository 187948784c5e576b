// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DATE_KEY_H_
#define LOGSNIP_LOG_DATE_KEY_H_

#include <string>
#include <string_view>

namespace logsnip {

// The date key of a text, under which the search compares dates: its last
// two characters followed by its first five (all it has of either piece
// when it is shorter).
std::string DateKey(std::string_view text);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_KEY_H_
