// SPDX-License-Identifier: MIT
#include "console/number_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace logsnip {

namespace {

constexpr int kSignificantDigits = 7;
// Enough digits after the first to hold the exact decimal expansion of any
// float (the smallest subnormal, 2^-149, has 105 significant digits).
constexpr int kExactDigits = 120;
constexpr int kPlainLimit = 7;  // digits allowed before and after the point

// A rounded magnitude: the digits D (no trailing zeros) and the power of
// ten e, so that magnitude = D x 10^e.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// Rounds a positive finite magnitude to 7 significant digits, a dropped part
// of one half or more rounding up, and removes trailing zeros.
Decimal RoundMagnitude(float magnitude) {
  // The float widened to double is exact, and the C library prints its exact
  // decimal expansion when asked for enough digits, so no rounding happens
  // here: "d.ddd...e+XX".
  std::array<char, kExactDigits + 16> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.*e", kExactDigits, static_cast<double>(magnitude));
  const std::string_view text(buffer.data());
  const std::size_t e_at = text.find('e');
  const int printed_exponent = std::atoi(text.data() + e_at + 1);

  std::string digits;
  digits += text[0];
  digits.append(text.substr(2, kSignificantDigits - 1));
  const char first_dropped = text[2 + kSignificantDigits - 1];
  // magnitude = digits x 10^exponent before any change below.
  int exponent = printed_exponent - (kSignificantDigits - 1);

  if (first_dropped >= '5') {
    int i = kSignificantDigits - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      // 9999999 rounded up: 10000000, which keeps 7 digits as 1000000 x 10.
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  return Decimal{digits, exponent};
}

std::string PlainForm(const Decimal& value) {
  const int n = static_cast<int>(value.digits.size());
  const int e = value.exponent;
  if (e >= 0) return value.digits + std::string(static_cast<std::size_t>(e), '0');
  const int before_point = n + e;
  if (before_point <= 0) {
    std::string text = ".";
    text.append(static_cast<std::size_t>(-before_point), '0');
    return text.append(value.digits);
  }
  const auto split = static_cast<std::size_t>(before_point);
  return value.digits.substr(0, split) + "." + value.digits.substr(split);
}

std::string ExponentForm(const Decimal& value) {
  std::string text(1, value.digits[0]);
  if (value.digits.size() > 1) text.append(".").append(value.digits, 1);
  const int exponent = value.exponent + static_cast<int>(value.digits.size()) - 1;
  text += exponent < 0 ? "E-" : "E+";
  const int size = std::abs(exponent);
  text += static_cast<char>('0' + size / 10);
  text += static_cast<char>('0' + size % 10);
  return text;
}

}  // namespace

WholeNumberText::WholeNumberText(int value)
    : first_(static_cast<std::size_t>(WriteEndingAt(value, bytes_.data() + bytes_.size()) -
                                      bytes_.data())) {}

std::string NumberText(int value) {
  return std::string(WholeNumberText(value).view());
}

std::string NumberText(float value) {
  // The program makes no infinities or NaNs; show them as the nearest real
  // it can hold rather than fail.
  if (std::isnan(value)) value = 0.0F;
  if (std::isinf(value)) {
    value = std::copysign(std::numeric_limits<float>::max(), value);
  }
  if (value == 0.0F) return " 0 ";

  std::string text(1, value < 0.0F ? '-' : ' ');
  const Decimal rounded = RoundMagnitude(std::fabs(value));
  const int n = static_cast<int>(rounded.digits.size());
  const bool plain = rounded.exponent >= -kPlainLimit && rounded.exponent + n <= kPlainLimit;
  text += plain ? PlainForm(rounded) : ExponentForm(rounded);
  text += ' ';
  return text;
}

}  // namespace logsnip
