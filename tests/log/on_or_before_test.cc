// SPDX-License-Identifier: MIT
// The pieces of the --on-or-before rule: the century of a two-digit year,
// the day a date key spells, and the day of a given date.
#include "log/on_or_before.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log/date_key.h"

namespace logsnip {
namespace {

TEST(FullYearTest, FollowsThePosixRule) {
  const std::vector<std::pair<int, int>> years = {{0, 2000},  {1, 2001},  {68, 2068},
                                                  {69, 1969}, {87, 1987}, {99, 1999}};
  for (const auto& [two_digits, full] : years) EXPECT_EQ(FullYear(two_digits), full) << two_digits;
}

TEST(DateOfKeyTest, ReadsOnlyValidDays) {
  const std::vector<std::pair<std::string, std::optional<CalendarDate>>> dates = {
      {"12-15-87", CalendarDate{1987, 12, 15}},
      {"01-01-00", CalendarDate{2000, 1, 1}},
      {"02-29-00", CalendarDate{2000, 2, 29}},  // 2000 is a leap year
      {"02-29-88", CalendarDate{1988, 2, 29}},
      {"12-31-68", CalendarDate{2068, 12, 31}},
      {"11-30/87", CalendarDate{1987, 11, 30}},  // character 6 is not in the key
      {"02-29-01", std::nullopt},
      {"02-30-88", std::nullopt},
      {"04-31-87", std::nullopt},
      {"13-01-87", std::nullopt},
      {"00-10-87", std::nullopt},
      {"01-00-87", std::nullopt},
      {" 1-05-87", std::nullopt},
      {"1a-05-87", std::nullopt},
      {"11/30/87", std::nullopt},
      {"12-15-8", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [date, day] : dates) {
    EXPECT_EQ(DateOfKey(DateKey(date)), day) << "\"" << date << "\"";
  }
}

TEST(FinalDateDayTest, ReadsMonthAndDayAsTheDateCheckDoes) {
  EXPECT_EQ(FinalDateDay("12-15-87"), (CalendarDate{1987, 12, 15}));
  EXPECT_EQ(FinalDateDay(" 1-05-87"), (CalendarDate{1987, 1, 5}));
  EXPECT_EQ(FinalDateDay("&7-05-00"), (CalendarDate{2000, 7, 5}));
  EXPECT_EQ(FinalDateDay("02-31-87"), (CalendarDate{1987, 2, 31}));  // passes the check
  EXPECT_EQ(FinalDateDay("01-05-xy"), std::nullopt);
  EXPECT_EQ(FinalDateDay("01-05-8"), std::nullopt);
}

TEST(CalendarDateTest, OrdersByYearMonthDay) {
  EXPECT_TRUE((CalendarDate{1987, 12, 31} <= CalendarDate{1988, 1, 1}));
  EXPECT_TRUE((CalendarDate{1988, 1, 31} <= CalendarDate{1988, 2, 1}));
  EXPECT_TRUE((CalendarDate{1988, 2, 1} <= CalendarDate{1988, 2, 1}));
  EXPECT_FALSE((CalendarDate{1988, 2, 2} <= CalendarDate{1988, 2, 1}));
  EXPECT_FALSE((CalendarDate{2000, 1, 1} <= CalendarDate{1999, 12, 31}));
}

}  // namespace
}  // namespace logsnip
