// SPDX-License-Identifier: MIT
#include "log/numeric_value.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "log/letter_case.h"

namespace logsnip {
namespace {

constexpr int kMaxPower = 38;
constexpr int kMaxExponent = 32767;
constexpr long kBasedLimit = 0xFFFF;  // 16 bits
constexpr long kBasedWrap = 0x10000;
constexpr long kFirstNegative = 0x8000;

// Reads a text one character at a time, skipping blanks, tabs and line
// feeds wherever they stand and giving letters in upper case.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next character that is not skipped, or 0 at the end of the text.
  char Peek() {
    while (pos_ < text_.size() && IsSkipped(text_[pos_])) ++pos_;
    if (pos_ == text_.size()) return '\0';
    return ToUpperAscii(text_[pos_]);
  }
  void Next() { ++pos_; }

 private:
  static bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of `c` as a digit of `base` (8 or 16), or -1.
int BasedDigit(char c, int base) {
  if (c >= '0' && c <= '7') return c - '0';
  if (base == 8) return -1;
  if (IsDecimalDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number read so far: its sign, its decimal digits and the power of ten
// by which they are to be multiplied.
struct Number {
  bool negative = false;
  std::string digits;
  int power = 0;
};

// After "&": a whole number of 16 bits in base 16 ("H") or 8 ("O" or
// nothing), the numbers from 32768 on counting as negative. Sets
// `*overflow` for a number beyond 16 bits.
Number ReadBased(Reader& reader, bool* overflow) {
  int base = 8;
  if (reader.Peek() == 'H') {
    base = 16;
    reader.Next();
  } else if (reader.Peek() == 'O') {
    reader.Next();
  }
  long value = 0;
  for (int digit = BasedDigit(reader.Peek(), base); digit >= 0;
       digit = BasedDigit(reader.Peek(), base)) {
    value = value * base + digit;
    if (value > kBasedLimit) {
      *overflow = true;
      return {};
    }
    reader.Next();
  }
  if (value >= kFirstNegative) value -= kBasedWrap;
  Number number;
  number.negative = value < 0;
  number.digits = std::to_string(value < 0 ? -value : value);
  return number;
}

// An optional sign, then digits with at most one point.
Number ReadDecimal(Reader& reader) {
  Number number;
  if (reader.Peek() == '+' || reader.Peek() == '-') {
    number.negative = reader.Peek() == '-';
    reader.Next();
  }
  bool point_seen = false;
  for (char c = reader.Peek();; c = reader.Peek()) {
    if (IsDecimalDigit(c)) {
      number.digits.push_back(c);
      if (point_seen) --number.power;
    } else if (c == '.' && !point_seen) {
      point_seen = true;
    } else {
      break;
    }
    reader.Next();
  }
  return number;
}

// The exponent after "E" or "D", 0 when neither follows (a type mark "%",
// "#" or "!", like anything else, then ends the number). Its digits
// saturate at 32767.
int ReadExponent(Reader& reader) {
  const char mark = reader.Peek();
  if (mark != 'E' && mark != 'D') return 0;
  reader.Next();
  bool negative = false;
  if (reader.Peek() == '+' || reader.Peek() == '-') {
    negative = reader.Peek() == '-';
    reader.Next();
  }
  int exponent = 0;
  for (char c = reader.Peek(); IsDecimalDigit(c); c = reader.Peek()) {
    exponent = exponent * 10 + (c - '0');
    if (exponent > kMaxExponent) exponent = kMaxExponent;
    reader.Next();
  }
  return negative ? -exponent : exponent;
}

// digits x 10^power, correctly rounded to the nearest double; kOverflow
// above the largest double.
NumericResult ValueOf(const Number& number) {
  const std::size_t first = number.digits.find_first_not_of('0');
  if (first == std::string::npos) return {};
  const std::string_view significant = std::string_view(number.digits).substr(first);
  const std::string text = std::string(significant) + 'e' + std::to_string(number.power);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Below the smallest double the value is 0; above the largest it is an
    // overflow.
    const long magnitude = static_cast<long>(significant.size()) + number.power;
    if (magnitude <= 0) return {};
    return {0.0, ErrorNumber::kOverflow};
  }
  return {number.negative ? -value : value};
}

}  // namespace

NumericResult NumericValue(std::string_view text) {
  Reader reader(text);
  Number number;
  if (reader.Peek() == '&') {
    reader.Next();
    bool overflow = false;
    number = ReadBased(reader, &overflow);
    if (overflow) return {0.0, ErrorNumber::kOverflow};
  } else {
    number = ReadDecimal(reader);
  }
  number.power += ReadExponent(reader);
  if (number.power > kMaxPower) return {0.0, ErrorNumber::kOverflow};
  return ValueOf(number);
}

}  // namespace logsnip
