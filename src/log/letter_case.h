// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LETTER_CASE_H_
#define LOGSNIP_LOG_LETTER_CASE_H_

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace logsnip {

// Letter case as file names and typed texts know it: only the letters A to
// Z and a to z have a case; every other byte (digits, signs, bytes 128 to
// 255 and the UTF-8 of accented letters) is its own upper and lower case.
// None of these fail.

// `c` in lower case.
constexpr char ToLowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `c` in upper case.
constexpr char ToUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `a` and `b` are of one length and differ at most in the case of
// their letters.
constexpr bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ToLowerAscii(x) == ToLowerAscii(y); });
}

// The names of `names` that a look-up of `name` may take, in the order
// in which it takes them: `name` itself first, then the names that differ
// from it only in the case of the letters A to Z, lowest in byte order
// first. Empty when there is none. The one rule of every name look-up.
// Never fails.
std::vector<std::string> CaseMatches(std::span<const std::string> names, std::string_view name);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LETTER_CASE_H_
