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
  // Positions count from 1 and find counts from 0, so `from` must be at least 1: a 0 would wrap to
  // the largest size and find nothing.
  const std::size_t found = text.find('-', from - 1);
  return found == std::string_view::npos ? 0 : found + 1;
}

bool ReadsFromTo(std::string_view two_chars, double low, double high) {
  const double value = NumericValue(two_chars);
  return value >= low && value <= high;
}

bool HasDateLength(std::string_view typed) {
  return typed.size() == kDateLength;
}
bool HasFirstHyphenAt3(std::string_view typed) {
  return HyphenPosition(typed, 1) == 3;
}
// Starting at 4 passes over the hyphen already found at 3. In "01-02-26" the next one is at 6; in
// "01--2-26" it is at 4, and the test fails.
bool HasNextHyphenAt6(std::string_view typed) {
  return HyphenPosition(typed, 4) == 6;
}
bool HasMonth(std::string_view typed) {
  return ReadsFromTo(typed.substr(0, 2), 1.0, 12.0);
}
// Relies on the length test having passed: substr throws when the text has fewer than 3
// characters.
bool HasDay(std::string_view typed) {
  return ReadsFromTo(typed.substr(3, 2), 1.0, 31.0);
}

// The order matters, since the later tests take the length for granted.
constexpr std::array<DateRule, 5> kRules = {{
    {Line::k540, HasDateLength},
    {Line::k550, HasFirstHyphenAt3},
    {Line::k560, HasNextHyphenAt6},
    {Line::k570, HasMonth},
    {Line::k580, HasDay},
}};

}  // namespace

std::span<const DateRule> DateRules() {
  return kRules;
}

std::optional<FinalDate> CheckFinalDate(StepRunner& steps, std::string_view typed) {
  for (const DateRule& rule : kRules) {
    // Starts false so that a step abandoned before it stores a result counts as a failed test.
    bool passed = false;
    steps.Run(rule.line, [&] { passed = rule.passes(typed); });
    if (!passed) return std::nullopt;
  }
  return FinalDate(typed);
}

bool IsValidFinalDate(std::string_view typed) {
  StepRunner steps = StepRunner::Unhandled();
  return CheckFinalDate(steps, typed).has_value();
}

// For "01-02-26" the key is "2601-02".
FinalDate::FinalDate(std::string_view text) : text_(text), key_(text) {}

}  // namespace logsnip
