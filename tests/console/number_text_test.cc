// SPDX-License-Identifier: MIT
#include "console/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace logsnip {
namespace {

// Pins the exact text that NumberText gives for floats and for ints: a minus sign or a blank, then
// the digits, then one blank. Each float row pairs a value with its expected text and runs through
// one parameterised test body, while the ints are checked one after another in a plain test.
// Values such as 1.5625 or 1234.0625 are sums of powers of two, so a float holds them exactly and
// the expected rounding is not blurred by the literal.
struct RealCase {
  float value;
  const char* shown;
};

class RealNumberTextTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealNumberTextTest, ShowsTheRealAsTheScreenDoes) {
  EXPECT_EQ(NumberText(GetParam().value), GetParam().shown) << "value " << GetParam().value;
}

// The rows stand on both sides of the change to exponent form. 1E+07 would need eight digits
// before the point, and 1.2E-07 eight after it, while .0000001 still fits in seven.
INSTANTIATE_TEST_SUITE_P(
    Examples, RealNumberTextTest,
    ::testing::Values(RealCase{5.0F, " 5 "}, RealCase{123.0F, " 123 "}, RealCase{-1.0F, "-1 "},
                      RealCase{0.0F, " 0 "}, RealCase{1.5625F, " 1.5625 "}, RealCase{0.5F, " .5 "},
                      RealCase{0.0625F, " .0625 "}, RealCase{1234.015625F, " 1234.016 "},
                      RealCase{12345678.0F, " 1.234568E+07 "}, RealCase{1e7F, " 1E+07 "},
                      RealCase{0.0000001F, " .0000001 "}, RealCase{0.00000012F, " 1.2E-07 "},
                      RealCase{64050.0F, " 64050 "}));

// Rounding keeps 7 significant digits and rounds an exact half up, where
// the C library would round it to even.
INSTANTIATE_TEST_SUITE_P(
    Rounding, RealNumberTextTest,
    ::testing::Values(RealCase{1234.0625F, " 1234.063 "}, RealCase{-1234.0625F, "-1234.063 "},
                      RealCase{1234.1875F, " 1234.188 "}, RealCase{1999999.5F, " 2000000 "},
                      RealCase{1999999.375F, " 1999999 "}, RealCase{9999999.0F, " 9999999 "},
                      RealCase{9999999.5F, " 1E+07 "}, RealCase{-0.0F, " 0 "},
                      RealCase{0.1F, " .1 "}, RealCase{1e-8F, " 1E-08 "}, RealCase{100.0F, " 100 "},
                      RealCase{-32767.5F, "-32767.5 "}, RealCase{0.015625F, " .015625 "},
                      RealCase{0.0078125F, " .0078125 "},
                      RealCase{0.00048828125F, " 4.882813E-04 "}, RealCase{1e38F, " 1E+38 "},
                      RealCase{3.4028235e38F, " 3.402823E+38 "},
                      RealCase{1.4e-45F, " 1.401298E-45 "}));

TEST(IntegerNumberTextTest, ShowsSignDigitsAndOneBlank) {
  EXPECT_EQ(NumberText(0), " 0 ");
  EXPECT_EQ(NumberText(5), " 5 ");
  EXPECT_EQ(NumberText(-1), "-1 ");
  EXPECT_EQ(NumberText(255), " 255 ");
  EXPECT_EQ(NumberText(64050), " 64050 ");
  // INT_MIN has no positive counterpart in an int, so its digits cannot be had by negating it as
  // an int.
  EXPECT_EQ(NumberText(INT_MIN), "-2147483648 ");
}

}  // namespace
}  // namespace logsnip
