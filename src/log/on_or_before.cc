// SPDX-License-Identifier: MIT
#include "log/on_or_before.h"

#include <string>

#include "log/date_key.h"
#include "log/log_date.h"
#include "log/numeric_value.h"

namespace logsnip {
namespace {

constexpr std::size_t kKeyLength = 7;  // year, month, "-", day

std::optional<int> TwoDigits(std::string_view text) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') {
    return std::nullopt;
  }
  return (text[0] - '0') * 10 + (text[1] - '0');
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

}  // namespace

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int FullYear(int two_digits) {
  return two_digits >= 69 ? 1900 + two_digits : 2000 + two_digits;
}

std::optional<CalendarDate> DateOfKey(std::string_view key) {
  if (key.size() != kKeyLength || key[4] != '-') return std::nullopt;
  const std::optional<int> year = TwoDigits(key.substr(0, 2));
  const std::optional<int> month = TwoDigits(key.substr(2, 2));
  const std::optional<int> day = TwoDigits(key.substr(5, 2));
  if (!year || !month || !day || *month < 1 || *month > 12) return std::nullopt;
  const int full_year = FullYear(*year);
  if (*day < 1 || *day > DaysInMonth(full_year, *month)) return std::nullopt;
  return CalendarDate{full_year, *month, *day};
}

std::optional<CalendarDate> FinalDateDay(std::string_view final_date) {
  if (final_date.size() != kDateLength) return std::nullopt;
  const std::optional<int> year = TwoDigits(final_date.substr(6, 2));
  if (!year) return std::nullopt;
  // The date check accepted characters 1-2 and 4-5 as a month from 1 to 12
  // and a day from 1 to 31 by their numeric value; a fraction counts whole.
  const NumericResult month = NumericValue(final_date.substr(0, 2));
  const NumericResult day = NumericValue(final_date.substr(3, 2));
  if (month.failure != ErrorNumber::kNone || day.failure != ErrorNumber::kNone) return std::nullopt;
  return CalendarDate{FullYear(*year), static_cast<int>(month.value), static_cast<int>(day.value)};
}

bool RecordOnOrBefore(const LogRecord& record, const CalendarDate& last) {
  // A date that the end of the record cuts short is no date: its key would
  // read the day's digits as the year ("on at 05-14" as 05-14-14).
  const std::string_view date = RecordDate(record);
  if (date.size() != kDateLength) return false;
  const std::optional<CalendarDate> day = DateOfKey(DateKey(date));
  return day && *day <= last;
}

}  // namespace logsnip
