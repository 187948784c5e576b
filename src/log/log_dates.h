// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LOG_DATES_H_
#define LOGSNIP_LOG_LOG_DATES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "log/log_reader.h"
#include "log/log_record.h"
#include "log/on_or_before.h"

namespace logsnip {

// The day of a call: the record date of an on-at record when it is whole
// and a valid day by the rule of --on-or-before (RecordOnOrBefore).
// Nothing for a record that is no on-at record or whose date is not such
// a day. Does not fail.
std::optional<CalendarDate> CallDay(const LogRecord& record);

// A day as "MM-DD-YY", the year by its last two digits. Does not fail.
std::string DayText(const CalendarDate& day);

// Calls on one day that follow each other in the log (other records
// between them, but no call of another day).
struct DayRun {
  CalendarDate day;
  std::uint64_t calls = 0;
  friend bool operator==(const DayRun&, const DayRun&) = default;
};

// The first and the last day of a call in the log, in the log's order
// (not the earliest and the latest day).
struct DaySpan {
  CalendarDate first;
  CalendarDate last;
  friend bool operator==(const DaySpan&, const DaySpan&) = default;
};

// What a log holds, counted record by record in the log's order with
// 64-bit counts, in memory that does not grow with the log.
class LogDates {
 public:
  // Counts the next record of the log: a filler record as a filler, an
  // on-at record with a CallDay as a call of that day, any other on-at
  // record as an undated call. Gives back the run of calls that this
  // record ended (a call of another day than the calls before it), if it
  // ended one. Does not fail.
  std::optional<DayRun> Add(const LogRecord& record);
  // The run of calls that the end of the log ends, if any; the counts stay.
  // Does not fail.
  std::optional<DayRun> Finish();

  std::uint64_t records() const { return records_; }
  std::uint64_t fillers() const { return fillers_; }
  std::uint64_t undated() const { return undated_; }
  // The days of the first and the last call with a CallDay; nothing when
  // no call so far has one.
  std::optional<DaySpan> span() const;

 private:
  std::uint64_t records_ = 0;
  std::uint64_t fillers_ = 0;
  std::uint64_t undated_ = 0;
  std::optional<CalendarDate> first_;
  CalendarDate last_;
  std::optional<DayRun> run_;  // the run of calls so far, not yet ended
};

// The days of the first and the last call of `log` (LogDates::span),
// into `*span`, nothing when it has no call with a CallDay. Returns the
// disk's error.
[[nodiscard]] SystemFailure LogDaySpan(LogReader& log, std::optional<DaySpan>* span);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LOG_DATES_H_
