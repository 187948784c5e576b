// SPDX-License-Identifier: MIT
// Turns any single-precision real (and any whole number) into its number
// text and checks the form:
// - a "-" for a negative value and a blank otherwise, then the number, then
//   one blank;
// - at most 7 significant digits, at most 7 digits before and after the
//   point in the plain form, no 0 before the point, no trailing zeros
//   after it, and "d.ddddddE+XX" otherwise;
// - read back as a number, the text gives the value within half a unit of
//   its 7th significant digit (a whole number: exactly).
//
// Input: the first 4 bytes are the real's bits, the next 4 a whole number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "console/number_text.h"
#include "log/numeric_value.h"

namespace {

constexpr int kSignificantDigits = 7;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Checks the number between the sign and the trailing blank.
void CheckForm(std::string_view number) {
  Check(!number.empty());
  const std::size_t e_at = number.find('E');
  const std::string_view mantissa = number.substr(0, e_at);
  const std::size_t point = mantissa.find('.');
  const std::string_view before = mantissa.substr(0, point);
  const std::string_view after =
      point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  for (char c : before) Check(IsDigit(c));
  for (char c : after) Check(IsDigit(c));
  if (point != std::string_view::npos) Check(!after.empty() && after.back() != '0');
  const std::string digits = std::string(before) + std::string(after);
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    Check(number == "0");
    return;
  }
  Check(digits.size() - first <= kSignificantDigits);
  if (e_at == std::string_view::npos) {
    Check(before.size() <= kSignificantDigits && after.size() <= kSignificantDigits);
    Check(before.empty() || before[0] != '0');
  } else {
    // One digit before the point, a signed exponent of two digits.
    Check(before.size() == 1 && before[0] != '0');
    const std::string_view exponent = number.substr(e_at + 1);
    Check(exponent.size() == 3 && (exponent[0] == '+' || exponent[0] == '-') &&
          IsDigit(exponent[1]) && IsDigit(exponent[2]));
  }
}

// Checks the whole text: sign, number, blank; returns the number.
std::string_view CheckFrame(const std::string& text, bool negative) {
  Check(text.size() >= 3);
  Check(text[0] == (negative ? '-' : ' '));
  Check(text.back() == ' ');
  return std::string_view(text).substr(1, text.size() - 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  float real = 0.0F;
  std::int32_t whole = 0;
  std::memcpy(&real, data, sizeof real);
  std::memcpy(&whole, data + 4, sizeof whole);

  // A whole number: its decimal digits exactly.
  const std::string whole_text = logsnip::NumberText(whole);
  const std::string_view whole_digits = CheckFrame(whole_text, whole < 0);
  for (char c : whole_digits) Check(IsDigit(c));
  Check(whole_digits == "0" || whole_digits[0] != '0');
  const long long magnitude = whole < 0 ? -static_cast<long long>(whole) : whole;
  Check(whole_digits == std::to_string(magnitude));

  // A real. The program makes no NaNs or infinities; they are shown as 0
  // and as the largest real.
  const std::string text = logsnip::NumberText(real);
  float shown = real;
  if (std::isnan(real)) shown = 0.0F;
  if (std::isinf(real)) shown = std::copysign(std::numeric_limits<float>::max(), real);
  const std::string_view number = CheckFrame(text, shown < 0.0F);
  CheckForm(number);
  const logsnip::NumericResult read = logsnip::NumericValue(number);
  Check(read.failure == logsnip::ErrorNumber::kNone);
  const double read_back = read.value;
  const double expected = std::fabs(static_cast<double>(shown));
  if (expected == 0.0) {
    Check(read_back == 0.0);
  } else {
    const double unit = std::pow(10.0, std::floor(std::log10(expected)) - (kSignificantDigits - 1));
    Check(std::fabs(read_back - expected) <= unit * (0.5 + 1e-9));
  }
  return 0;
}
