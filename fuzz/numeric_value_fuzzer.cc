// SPDX-License-Identifier: MIT
// Feeds any bytes to the numeric value and the date check and checks:
// - the only failure is the program's Overflow (error number 6); nothing
//   else is ever thrown;
// - a value is a finite number;
// - blanks, tabs and line feeds change nothing wherever they stand, and
//   neither does letter case: the text without them, and in upper case,
//   gives the same value or the same failure;
// - a based number ("&H...", "&...") is a whole number of 16 bits;
// - any two characters read without failure, so the date check never
//   raises.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error_number.h"
#include "log/date_check.h"
#include "log/numeric_value.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The value of `text`, or nullopt for Overflow; any other failure aborts.
std::optional<double> ValueOrOverflow(std::string_view text) {
  const logsnip::NumericResult number = logsnip::NumericValue(text);
  if (number.failure != logsnip::ErrorNumber::kNone) {
    Check(number.failure == logsnip::ErrorNumber::kOverflow);
    return std::nullopt;
  }
  Check(std::isfinite(number.value));
  return number.value;
}

bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// "&H" and hex digits, or "&", an optional "O" and octal digits, in upper
// case, with nothing else.
bool IsOnlyBasedNumber(std::string_view text) {
  if (text.empty() || text[0] != '&') return false;
  std::string_view digits = "01234567";
  text.remove_prefix(1);
  if (!text.empty() && text[0] == 'H') {
    digits = "0123456789ABCDEF";
    text.remove_prefix(1);
  } else if (!text.empty() && text[0] == 'O') {
    text.remove_prefix(1);
  }
  return text.find_first_not_of(digits) == std::string_view::npos;
}

// `text` with its lowercase letters in upper case.
std::string ToUpper(std::string_view text) {
  std::string result;
  for (char c : text) result.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> value = ValueOrOverflow(text);

  std::string packed;
  for (char c : text) {
    if (!IsSkipped(c)) packed.push_back(c);
  }
  Check(ValueOrOverflow(packed) == value);
  Check(ValueOrOverflow(ToUpper(text)) == value);

  // A text that is only a based number gives a whole number of 16 bits.
  if (value && IsOnlyBasedNumber(ToUpper(packed))) {
    Check(*value == std::trunc(*value));
    Check(*value >= -32768.0 && *value <= 32767.0);
  }

  // The date check reads two characters at a time, which never overflow.
  for (std::size_t at = 0; at + 2 <= size; at += 2) {
    Check(ValueOrOverflow(text.substr(at, 2)).has_value());
  }
  for (logsnip::DateRule rule : logsnip::DateRules()) {
    const logsnip::RuleVerdict verdict = rule(text);
    Check(verdict.failure == logsnip::ErrorNumber::kNone);
    if (!verdict.passed) break;
  }
  return 0;
}
