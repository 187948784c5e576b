// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_ON_OR_BEFORE_H_
#define LOGSNIP_LOG_ON_OR_BEFORE_H_

#include <optional>
#include <string_view>

#include "log/log_record.h"

namespace logsnip {

// A day of the calendar.
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
  // Whether `a` is `b` or an earlier day: by year, then month, then day.
  friend bool operator<=(const CalendarDate& a, const CalendarDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day <= b.day;
  }
};

// The full year of a two-digit year by the POSIX %y rule: 69 to 99 are
// 1969 to 1999, 00 to 68 are 2000 to 2068. Expects 0 to 99.
int FullYear(int two_digits);

// The days of `month` (1 to 12) in `year` of the Gregorian calendar: 28 or
// 29 for February, by the leap-year rule. Expects a month 1 to 12.
int DaysInMonth(int year, int month);

// The day that a date key (DateKey: the year's two characters, then month,
// "-" and day) spells: two digits each, a month 1 to 12 and a day that the
// month has in that year. Nothing for any other key. Does not fail.
std::optional<CalendarDate> DateOfKey(std::string_view key);

// The final date (a text that passed the date check) as a day: month and
// day by the numeric values that the date check read, the year from
// characters 7-8, which must be two digits. Nothing when they are not.
std::optional<CalendarDate> FinalDateDay(std::string_view final_date);

// Whether the record's date is whole (all 8 characters within the record)
// and, read with the search's date key, a valid day on or before `last`.
bool RecordOnOrBefore(const LogRecord& record, const CalendarDate& last);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_ON_OR_BEFORE_H_
