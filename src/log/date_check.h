// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DATE_CHECK_H_
#define LOGSNIP_LOG_DATE_CHECK_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "errors/line.h"
#include "errors/step_runner.h"
#include "log/date_key.h"

namespace logsnip {

// One test of the date check and the line it runs under.
struct DateRule {
  Line line;
  bool (*passes)(std::string_view typed);
};

// The date check's tests in order, one a line from 540 to 580: 8
// characters; the first "-" at position 3; the first "-" from position 4 on
// at position 6; characters 1-2 reading as a month 1 to 12 and characters
// 4-5 as a day 1 to 31 by their numeric value. Characters 7-8 are not
// examined. The check stops at the first test that fails.
std::span<const DateRule> DateRules();

class FinalDate;

// The date check of a typed (or given) text, each test a step of its line
// under `steps`: the final date when every test passes, nothing when one
// fails or its step was abandoned.
std::optional<FinalDate> CheckFinalDate(StepRunner& steps, std::string_view typed);

// All of the date check at once, for a date that is given rather than
// typed: every test passes. Does not fail.
bool IsValidFinalDate(std::string_view typed);

// A text that passed the date check, as typed, and its date key (DateKey),
// worked out once for the search to compare every record with.
class FinalDate {
 public:
  const std::string& text() const { return text_; }
  const DateKeyText& key() const { return key_; }

 private:
  friend std::optional<FinalDate> CheckFinalDate(StepRunner& steps, std::string_view typed);
  explicit FinalDate(std::string_view text);

  std::string text_;
  DateKeyText key_;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_CHECK_H_
