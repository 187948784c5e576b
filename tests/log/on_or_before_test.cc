// SPDX-License-Identifier: MIT
// The pieces of the --on-or-before rule: the century of a two-digit year,
// the day a date key spells, the day of a given date, and which records
// are candidates.
#include "log/on_or_before.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log/date_key.h"
#include "log/date_match.h"
#include "log/log_record.h"

namespace logsnip {
namespace {

TEST(FullYearTest, FollowsThePosixRule) {
  const std::vector<std::pair<int, int>> years = {{0, 2000},  {1, 2001},  {68, 2068},
                                                  {69, 1969}, {87, 1987}, {99, 1999}};
  for (const auto& [two_digits, full] : years) EXPECT_EQ(FullYear(two_digits), full) << two_digits;
}

TEST(DaysInMonthTest, CountsTheDaysOfTheGregorianCalendar) {
  struct Month {
    int year;
    int month;
    int days;
  };
  const std::vector<Month> months = {
      {1987, 1, 31}, {1987, 2, 28}, {1988, 2, 29},  {1900, 2, 28}, {2000, 2, 29},
      {2068, 2, 29}, {1987, 4, 30}, {1987, 6, 30},  {1987, 9, 30}, {1987, 11, 30},
      {1987, 7, 31}, {1987, 8, 31}, {1987, 12, 31},
  };
  for (const Month& m : months) {
    EXPECT_EQ(DaysInMonth(m.year, m.month), m.days) << m.year << "-" << m.month;
  }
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

constexpr auto kRecordBytes = static_cast<std::size_t>(kRecordLength);

LogRecord RecordOf(std::string_view text) {
  LogRecord record{};
  record.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), record.size()), record.begin());
  return record;
}

// A logon whose "on at" stands so far right that the record ends inside
// its date: only the first `kept` characters of "12-25-26" are left. Cut to
// five, "12-25" would read by the date key as 12-25-25; no cut date is a
// candidate, however late the last day.
TEST(RecordOnOrBeforeTest, TakesNoDateThatTheRecordCutsShort) {
  const CalendarDate last{2068, 12, 31};
  constexpr std::string_view kDate = "12-25-26";
  for (std::size_t kept = 0; kept <= kDate.size(); ++kept) {
    const std::string logon = "on at " + std::string(kDate.substr(0, kept));
    const std::string text = std::string(kRecordBytes - logon.size(), 'X') + logon;
    EXPECT_EQ(RecordOnOrBefore(RecordOf(text), last), kept == kDate.size())
        << kept << " characters of the date: \"" << text << "\"";
  }
  // "on at" in the last five positions: no blank and no date after it.
  EXPECT_FALSE(RecordOnOrBefore(RecordOf(std::string(kRecordBytes - 5, 'X') + "on at"), last));
}

TEST(RecordOnOrBeforeTest, TakesAWholeValidDateOnOrBeforeTheLastDay) {
  const CalendarDate last{2026, 12, 25};
  const std::vector<std::pair<std::string, bool>> records = {
      {"GUS PAPPAS from DALLAS TX on at 12-25-26 15:00", true},
      {"GUS PAPPAS from DALLAS TX on at 12-24-26 15:00", true},
      {"GUS PAPPAS from DALLAS TX on at 12-26-26 15:00", false},
      {"GUS PAPPAS from DALLAS TX on at 02-30-26 15:00", false},
      {"     Msgs 3  Files 1  Minutes 12", false},
      // Without "on at", positions 6 to 13 are the date.
      {"     12-01-26", true},
  };
  for (const auto& [text, candidate] : records) {
    EXPECT_EQ(RecordOnOrBefore(RecordOf(text), last), candidate) << "\"" << text << "\"";
  }
}

}  // namespace
}  // namespace logsnip
