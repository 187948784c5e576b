#include "log/date_check.h"

#include <cstddef>

#include "log/numeric_value.h"

namespace logsnip {
namespace {

constexpr std::size_t kDateLength = 8;

// The 1-based position of the first "-" at or after position `from`, 0
// when there is none.
std::size_t HyphenPosition(std::string_view text, std::size_t from) {
  const std::size_t found = text.find('-', from - 1);
  return found == std::string_view::npos ? 0 : found + 1;
}

bool ReadsFromTo(std::string_view two_chars, double low, double high) {
  const double value = NumericValue(two_chars);
  return value >= low && value <= high;
}

}  // namespace

bool IsValidFinalDate(std::string_view typed) {
  if (typed.size() != kDateLength) return false;
  if (HyphenPosition(typed, 1) != 3) return false;
  if (HyphenPosition(typed, 4) != 6) return false;
  if (!ReadsFromTo(typed.substr(0, 2), 1.0, 12.0)) return false;
  return ReadsFromTo(typed.substr(3, 2), 1.0, 31.0);
}

}  // namespace logsnip
