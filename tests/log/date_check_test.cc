// SPDX-License-Identifier: MIT
#include "log/date_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace logsnip {
namespace {

// The date check as the final date entry runs it: the rules in order, each
// one only when those before it passed.
bool PassesTheDateCheck(std::string_view typed) {
  for (DateRule rule : DateRules()) {
    if (!rule(typed).passed) return false;
  }
  return true;
}

// Tables of texts laid out by hand, a row of cases a line.
// clang-format off
TEST(DateCheckTest, AcceptsMonthDayYearTextsAsTheirCharactersRead) {
  for (std::string_view typed : {
           "12-31-87", "01-05-87", "02-31-87", "01-05-xy", " 1-05-87", "1 -05-87",
           "+1-05-87", "1a-05-87", "&1-05-87", "01-05--7", "7.-7%-87", "12- 1-00",
       }) {
    EXPECT_TRUE(PassesTheDateCheck(typed)) << "\"" << typed << "\"";
  }
}

TEST(DateCheckTest, RefusesMonthsAndDaysOutOfRange) {
  for (std::string_view typed : {
           "13-01-87", "00-10-87", "01-32-87", "01-00-87", ".7-05-87", "01-.7-87",
           "&8-05-87", "  -05-87", "01-E1-87",
       }) {
    EXPECT_FALSE(PassesTheDateCheck(typed)) << "\"" << typed << "\"";
  }
}

TEST(DateCheckTest, RefusesWrongLengthsAndHyphenPositions) {
  for (std::string_view typed : {
           "", "1-05-87", "01-05-87 ", "01/05/87", "0-105-87", "-1-05-87", "01--5-87",
           "01-05/87", "01-0-587", "1--05-87", "01-1--87",
       }) {
    EXPECT_FALSE(PassesTheDateCheck(typed)) << "\"" << typed << "\"";
  }
}

// clang-format on

TEST(CheckFinalDateTest, YieldsTheTextAsTypedWithItsDateKeyOrNothing) {
  const std::optional<FinalDate> date = CheckFinalDate(" 1-05-87");
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ(date->text(), " 1-05-87");
  EXPECT_EQ(date->key(), "87 1-05");
  for (std::string_view refused : {"13-01-87", "1-05-87", "01/05/87", ""}) {
    EXPECT_FALSE(CheckFinalDate(refused).has_value()) << "\"" << refused << "\"";
    EXPECT_FALSE(IsValidFinalDate(refused)) << "\"" << refused << "\"";
  }
}

}  // namespace
}  // namespace logsnip
