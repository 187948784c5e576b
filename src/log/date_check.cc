// SPDX-License-Identifier: MIT
#include "log/date_check.h"

#include <array>
#include <cstddef>

#include "log/date_key.h"
#include "log/log_date.h"
#include "log/numeric_value.h"

namespace logsnip {
namespace {

// The 1-based position of the first "-" at or after position `from`, 0
// when there is none.
std::size_t HyphenPosition(std::string_view text, std::size_t from) {
  // `from` must be at least 1, as 0 would wrap around. For "12-05-85" and `from` 4, the search
  // starts at index 3, finds index 5 and gives position 6.
  const std::size_t found = text.find('-', from - 1);
  return found == std::string_view::npos ? 0 : found + 1;
}

RuleVerdict ReadsFromTo(std::string_view two_chars, double low, double high) {
  const NumericResult number = NumericValue(two_chars);
  // A text that cannot be read as a number fails the test and passes its error number on to the
  // caller.
  if (number.failure != ErrorNumber::kNone) return {false, number.failure};
  return {number.value >= low && number.value <= high};
}

RuleVerdict HasDateLength(std::string_view typed) {
  return {typed.size() == kDateLength};
}
RuleVerdict HasFirstHyphenAt3(std::string_view typed) {
  return {HyphenPosition(typed, 1) == 3};
}
RuleVerdict HasNextHyphenAt6(std::string_view typed) {
  return {HyphenPosition(typed, 4) == 6};
}
RuleVerdict HasMonth(std::string_view typed) {
  return ReadsFromTo(typed.substr(0, 2), 1.0, 12.0);
}
RuleVerdict HasDay(std::string_view typed) {
  return ReadsFromTo(typed.substr(3, 2), 1.0, 31.0);
}

// The length test must stay first: on a text of fewer than three characters, the substr(3, 2) in
// HasDay throws std::out_of_range.
constexpr std::array<DateRule, 5> kRules = {
    HasDateLength, HasFirstHyphenAt3, HasNextHyphenAt6, HasMonth, HasDay,
};

}  // namespace

std::span<const DateRule> DateRules() {
  return kRules;
}

std::optional<FinalDate> CheckFinalDate(std::string_view typed) {
  for (DateRule rule : kRules) {
    // Drops the verdict's error number, so a month that fails to read and a month of 13 both give
    // nothing.
    if (!rule(typed).passed) return std::nullopt;
  }
  return FinalDate(typed);
}

bool IsValidFinalDate(std::string_view typed) {
  return CheckFinalDate(typed).has_value();
}

// Checks nothing itself; CheckFinalDate calls it only after every rule has passed.
FinalDate::FinalDate(std::string_view text) : text_(text), key_(text) {}

}  // namespace logsnip
