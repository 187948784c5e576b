// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DATE_CHECK_H_
#define LOGSNIP_LOG_DATE_CHECK_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "errors/error_number.h"
#include "log/date_key.h"

namespace logsnip {

// What one test of the date check made of a text: whether it passed, or
// the failure of reading a numeric value (which fails the test too).
struct RuleVerdict {
  bool passed = false;
  ErrorNumber failure = ErrorNumber::kNone;
  friend bool operator==(const RuleVerdict&, const RuleVerdict&) = default;
};

// One test of the date check.
using DateRule = RuleVerdict (*)(std::string_view typed);

// The date check's tests in order (the interactive form runs each as a
// step, lines 540 to 580): 8 characters; the first "-" at position 3; the
// first "-" from position 4 on at position 6; characters 1-2 reading as a
// month 1 to 12 and characters 4-5 as a day 1 to 31 by their numeric
// value. Characters 7-8 are not examined. The check stops at the first
// test that fails.
std::span<const DateRule> DateRules();

class FinalDate;

// The date check of a typed (or given) text, all its tests at once: the
// final date when every test passes, nothing when one fails. Does not
// fail otherwise.
std::optional<FinalDate> CheckFinalDate(std::string_view typed);

// Whether every test of the date check passes. Does not fail.
bool IsValidFinalDate(std::string_view typed);

// A text that passed the date check, as typed, and its date key (DateKey),
// worked out once for the search to compare every record with.
class FinalDate {
 public:
  const std::string& text() const { return text_; }
  const DateKeyText& key() const { return key_; }

 private:
  friend std::optional<FinalDate> CheckFinalDate(std::string_view typed);
  explicit FinalDate(std::string_view text);

  std::string text_;
  DateKeyText key_;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_CHECK_H_
