// SPDX-License-Identifier: MIT
#include "log/log_dates.h"

#include "log/date_key.h"
#include "log/log_date.h"

namespace logsnip {
namespace {

// Turns on-at records into calendar days and follows them through a log. Add keeps one open run of
// calls and hands it back when a call of another day comes, so the last run comes out only through
// Finish. The first and last day are kept apart from the runs, so span works without Finish.
void AppendTwoDigits(std::string& text, int number) {
  text += static_cast<char>('0' + number / 10 % 10);
  text += static_cast<char>('0' + number % 10);
}

}  // namespace

std::optional<CalendarDate> CallDay(const LogRecord& record) {
  if (!IsOnAtRecord(record)) return std::nullopt;
  // As for --on-or-before: a date that the end of the record cuts short
  // is no date.
  const std::string_view date = RecordDate(record);
  if (date.size() != kDateLength) return std::nullopt;
  return DateOfKey(DateKeyText(date).view());
}

std::string DayText(const CalendarDate& day) {
  std::string text;
  AppendTwoDigits(text, day.month);
  text += '-';
  AppendTwoDigits(text, day.day);
  text += '-';
  // 1987 gives "87" and 2005 gives "05".
  AppendTwoDigits(text, day.year % 100);
  return text;
}

std::optional<DayRun> LogDates::Add(const LogRecord& record) {
  ++records_;
  if (IsFillerRecord(record)) {
    ++fillers_;
    return std::nullopt;
  }
  if (!IsOnAtRecord(record)) return std::nullopt;
  const std::optional<CalendarDate> day = CallDay(record);
  if (!day) {
    ++undated_;
    return std::nullopt;
  }
  if (!first_) first_ = day;
  last_ = *day;
  // A filler or undated record returns earlier and so does not break a run.
  if (run_ && run_->day == *day) {
    ++run_->calls;
    return std::nullopt;
  }
  // Empty at the first dated call, when no run is open yet.
  std::optional<DayRun> ended = run_;
  run_ = DayRun{*day, 1};
  return ended;
}

std::optional<DayRun> LogDates::Finish() {
  std::optional<DayRun> ended = run_;
  run_.reset();
  return ended;
}

std::optional<DaySpan> LogDates::span() const {
  if (!first_) return std::nullopt;
  return DaySpan{*first_, last_};
}

SystemFailure LogDaySpan(LogReader& log, std::optional<DaySpan>* span) {
  LogDates dates;
  LogRecord record;
  for (std::int64_t number = 1, count = log.RecordCount(); number <= count; ++number) {
    if (SystemFailure error = log.Record(number, &record); !error.ok()) return error;
    // The ended runs are dropped on purpose; only the span is wanted.
    dates.Add(record);
  }
  *span = dates.span();
  return {};
}

}  // namespace logsnip
