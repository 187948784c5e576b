// SPDX-License-Identifier: MIT
// The day of a call, on a table of records, and the first and last days
// of a log in memory.
#include "log/log_dates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/callers_log.h"
#include "support/core_values.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using testing::Activity;
using testing::Call;
using testing::Join;
using testing::Record;

// Builds records from sample text, padding short text with zero bytes, to check how the date of a
// call is read from one record. The same dates are then looked for from both ends of a whole log,
// which is put on a disk in memory and read through LogReader. A record without a valid date gives
// no day, and such records are passed over when the span is worked out.
LogRecord RecordOf(const std::string& text) {
  LogRecord record{};
  std::copy_n(text.begin(), std::min(text.size(), record.size()), record.begin());
  return record;
}

struct CallDayCase {
  const char* what;
  std::string record;
  std::optional<CalendarDate> day;
};

void PrintTo(const CallDayCase& c, std::ostream* out) {
  *out << c.what;
}

class CallDayTest : public ::testing::TestWithParam<CallDayCase> {};

TEST_P(CallDayTest, ReadsTheWholeValidDateOfAnOnAtRecord) {
  const CallDayCase& c = GetParam();
  EXPECT_EQ(CallDay(RecordOf(c.record)), c.day);
  if (c.day) {
    // Turning the day back into text must give the eight characters after "on at ", which is six
    // long; this catches a swapped month and day.
    EXPECT_EQ(DayText(*c.day), c.record.substr(c.record.find("on at ") + 6, 8));
  }
}

// Two-digit years are placed in a century: 87 is 1987 and 00 is 2000, a leap year, so 02-29-00 is
// valid while 02-29-01 is not. In CutShortByTheEnd, 54 filler characters and the 10 of "on at
// 12-2" fill all 64 bytes, so the date breaks off at the record's end.
INSTANTIATE_TEST_SUITE_P(
    Records, CallDayTest,
    ::testing::Values(
        CallDayCase{"ACall", Call("12-20-87"), CalendarDate{1987, 12, 20}},
        CallDayCase{"YearOfTheNextCentury", Call("02-29-00"), CalendarDate{2000, 2, 29}},
        CallDayCase{"NoLeapDay", Call("02-29-01"), std::nullopt},
        CallDayCase{"MonthOutOfRange", Call("13-01-87"), std::nullopt},
        CallDayCase{"NotDigits", Call("1a-05-87"), std::nullopt},
        CallDayCase{"CutShortByTheEnd", Record(std::string(54, 'x') + "on at 12-2"), std::nullopt},
        CallDayCase{"NoOnAt", Record("ANN from AKRON at 12-20-87"), std::nullopt},
        CallDayCase{"OnAtInCapitals", Record("ANN from AKRON ON AT 12-20-87"), std::nullopt},
        CallDayCase{"ActivityRecord", Activity(), std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// The span of the log `bytes`, read as the command line reads callers.
std::optional<DaySpan> SpanOf(const testing::Bytes& bytes) {
  MemDisk disk;
  disk.AddFile("callers", bytes);
  FileHandle folder = -1;
  FileHandle handle = -1;
  EXPECT_EQ(disk.OpenFolder(".", &folder), ErrorNumber::kNone);
  EXPECT_EQ(disk.OpenInFolder(folder, "callers", OpenIntent::kRead, &handle), ErrorNumber::kNone);
  LogReader log(disk, handle, bytes.size());
  std::optional<DaySpan> span;
  EXPECT_TRUE(LogDaySpan(log, &span).ok());
  // The handles are closed here, after the last read, and the file before its folder.
  EXPECT_TRUE(disk.Close(handle).ok());
  EXPECT_TRUE(disk.Close(folder).ok());
  return span;
}

TEST(LogDaySpanTest, GivesTheFirstAndLastDaysInTheLogsOrder) {
  // The activity records at both ends and the impossible 99-99-99 are skipped, leaving 01-15-88
  // and 11-30-62. The year 62 counts as 2062, so the last day is later than the first.
  EXPECT_EQ(
      SpanOf(Join({Activity(), Call("01-15-88"), Call("99-99-99"), Call("11-30-62"), Activity()})),
      (DaySpan{{1988, 1, 15}, {2062, 11, 30}}));
  // A log without any valid date has no span, which is not an error: LogDaySpan still succeeds.
  EXPECT_EQ(SpanOf(Join({Activity(), Call("99-99-99")})), std::nullopt);
}

}  // namespace
}  // namespace logsnip
