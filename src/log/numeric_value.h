// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_NUMERIC_VALUE_H_
#define LOGSNIP_LOG_NUMERIC_VALUE_H_

#include <string_view>

#include "errors/error_number.h"

namespace logsnip {

// The number at the start of a text, as a double. Blanks, tabs and line
// feeds are skipped anywhere; then either "&H" (base 16) or "&" / "&O"
// (base 8) and 16 bits of digits, or a sign, digits with one point, and an
// exponent after "E" or "D"; "%", "#" or "!" ends the number. Whatever
// follows is ignored; no number gives 0. Fails with kOverflow (the value
// 0 then) for a based number beyond 16 bits or a power of ten above 38.
struct NumericResult {
  double value = 0.0;
  ErrorNumber failure = ErrorNumber::kNone;
};
[[nodiscard]] NumericResult NumericValue(std::string_view text);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_NUMERIC_VALUE_H_
