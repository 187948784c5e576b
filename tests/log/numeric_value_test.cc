// SPDX-License-Identifier: MIT
#include "log/numeric_value.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "errors/error_number.h"
#include "support/core_values.h"

namespace logsnip {
namespace {

using testing::ValueOf;

// Checks how a text turns into a double, or into an Overflow error when the number is too large.
// Tables of texts and expected values go through ExpectValues, which compares each result with its
// literal. Texts that are out of range go through ExpectOverflow, which needs a ProgramError to be
// thrown.
struct ValueCase {
  std::string_view text;
  double value;
};

void ExpectValues(std::initializer_list<ValueCase> cases) {
  for (const ValueCase& c : cases) {
    // The comparison is exact, without a tolerance, so 0.1 must come out as the very double that
    // the literal gives.
    EXPECT_EQ(ValueOf(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

void ExpectOverflow(std::string_view text) {
  try {
    // A return without a throw is recorded as a failure but does not end the test, so the texts
    // after it are still tried.
    const double value = ValueOf(text);
    ADD_FAILURE() << "text \"" << text << "\" gave " << value << " instead of Overflow";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), ErrorNumber::kOverflow) << "text \"" << text << "\"";
  }
}

// Tables of texts laid out by hand, a row of cases a line.
// clang-format off
TEST(NumericValueTest, ReadsTwoCharacterTextsAsTheDateCheckSeesThem) {
  // An exponent letter without digits adds nothing, so "7e" is 7. A bare "&" starts an octal
  // number, so "&8" has no valid digit and gives 0.
  ExpectValues({
      {"07", 7}, {"7 ", 7}, {" 7", 7}, {"+7", 7}, {"7.", 7},
      {"7A", 7}, {"7e", 7}, {"7D", 7}, {"7%", 7}, {"7#", 7}, {"7!", 7},
      {"&7", 7},
      {"12", 12}, {"13", 13}, {"31", 31}, {"32", 32},
      {"00", 0}, {"  ", 0}, {"A7", 0}, {"E1", 0}, {"&8", 0}, {"&H", 0}, {"&O", 0},
      {".7", 0.7},
      {"-7", -7},
  });
}

TEST(NumericValueTest, SkipsBlanksTabsAndLineFeedsAnywhere) {
  ExpectValues({
      {"1 2", 12}, {"\t1\n2 . 5", 12.5}, {"- 7", -7}, {"1 E 2", 100},
      {"& H F F", 255}, {"\n\n3", 3},
  });
}

TEST(NumericValueTest, ReadsBasedNumbersOfSixteenBits) {
  // The sixteen bits are read as a signed number: &H8000 is 32768 - 65536 = -32768, and &177777 is
  // 65535 - 65536 = -1. Leading zeros do not count towards the size, and "&19" stops at the 9.
  ExpectValues({
      {"&777", 511}, {"&O777", 511}, {"&o17", 15}, {"&hff", 255}, {"&H7FFF", 32767},
      {"&H8000", -32768}, {"&HFFFF", -1}, {"&177777", -1}, {"&H0000FFFF", -1},
      {"&19", 1}, {"&HFG", 15}, {"&", 0},
  });
}

TEST(NumericValueTest, RaisesOverflowForABasedNumberBeyondSixteenBits) {
  ExpectOverflow("&H10000");
  // Octal 200000 is 65536, one more than sixteen bits can hold.
  ExpectOverflow("&200000");
  ExpectOverflow("&HFFFFF");
}

TEST(NumericValueTest, ReadsSignPointAndExponent) {
  ExpectValues({
      {"1E3", 1000}, {"1e+3", 1000}, {"7D2", 700}, {"1.5D-1", 0.15}, {"-.5", -0.5},
      {"+2.25", 2.25}, {"0.1", 0.1}, {"1.2.3", 1.2}, {"12abc", 12}, {"1E", 1},
      {"1E-", 1}, {"&7E2", 700}, {"1e38", 1e38}, {"7E-99999", 0},
      {"123456789012345678", 123456789012345678.0}, {"3.14159265358979", 3.14159265358979},
  });
}

TEST(NumericValueTest, TypeMarksEndTheNumber) {
  // "7%E2" stays 7, whereas "7E2" would be 700: nothing after the mark is read.
  ExpectValues({{"7%E2", 7}, {"2.5#1", 2.5}, {"-3!4", -3}, {"&H1F%2", 31}});
}

TEST(NumericValueTest, GivesZeroForATextWithoutANumber) {
  // The sign of a zero goes unchecked, because -0.0 compares equal to 0.
  ExpectValues({{"", 0}, {"abc", 0}, {"+", 0}, {"-", 0}, {".", 0}, {"-0", 0}, {"/7", 0}});
}

TEST(NumericValueTest, RaisesOverflowForAPowerOfTenAbove38) {
  // 1e38 is still read in the table above, so this is the first power of ten past the limit.
  ExpectOverflow("1e39");
  ExpectOverflow("1D+40");
  ExpectOverflow("7E99999");
}

TEST(NumericValueTest, RaisesOverflowForADigitRunBeyondTheDoubleRange) {
  // Four hundred nines pass the largest double, about 1.8e308, with no exponent written.
  ExpectOverflow(std::string(400, '9'));
}

// clang-format on

}  // namespace
}  // namespace logsnip
