// SPDX-License-Identifier: MIT
// The command-line job over the in-memory disk: the --on-or-before rule on
// a table of logs, --replace catching up with records appended at each
// point of the job (before the outputs are published, just before the
// rename, and into the old file just as it is renamed) and refusing when
// callers shrank, was swapped or got a part of a record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command_line/unattended_run.h"
#include "log/drives.h"
#include "support/callers_log.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using testing::Activity;
using testing::BlankFiller;
using testing::Bytes;
using testing::Call;
using testing::Join;
using testing::OutputFile;
using testing::Record;
using testing::TripleZero;

UnattendedOptions Options(std::string date, bool on_or_before = false, bool replace = false) {
  UnattendedOptions options;
  options.date = std::move(date);
  options.on_or_before = on_or_before;
  options.saved = "saved.log";
  options.replace = replace;
  return options;
}

class UnattendedRunTest : public ::testing::Test {
 protected:
  UnattendedResult Run(const UnattendedOptions& options) {
    Drives drives(faulty_, {});
    StderrProgress progress(stderr, false, options.saved, [] { return 0; });
    return RunUnattended(options, drives, progress, std::chrono::milliseconds(0));
  }
  void AppendRecords(const std::vector<std::string>& records) {
    ASSERT_TRUE(disk_.AppendToFile("callers", Join(records)));
  }

  MemDisk disk_;
  FaultyDisk faulty_{disk_};
};

// ---------------------------------------------------------------------------
// --on-or-before

struct OnOrBeforeCase {
  const char* what;
  std::vector<std::string> log;
  std::string date;
  int cut;  // 1-based; 0: no candidate
};

void PrintTo(const OnOrBeforeCase& c, std::ostream* out) {
  *out << c.what;
}

class OnOrBeforeTest : public UnattendedRunTest,
                       public ::testing::WithParamInterface<OnOrBeforeCase> {};

TEST_P(OnOrBeforeTest, CutsAtTheHighestRecordOnOrBeforeTheDate) {
  const OnOrBeforeCase& c = GetParam();
  disk_.AddFile("callers", Join(c.log));
  const UnattendedResult result = Run(Options(c.date, true));
  if (c.cut == 0) {
    EXPECT_EQ(result.status, ExitStatus::kDateNotFound);
    EXPECT_EQ(result.message, "logsnip: callers: no record dated on or before " + c.date + "\n");
    EXPECT_EQ(disk_.FileNames("."), std::vector<std::string>{"callers"});
    return;
  }
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  const auto cut = static_cast<std::ptrdiff_t>(c.cut);
  EXPECT_EQ(disk_.FileBytes("saved.log"), OutputFile({c.log.begin(), c.log.begin() + cut}));
  EXPECT_EQ(disk_.FileBytes("callers.new"), OutputFile({c.log.begin() + cut, c.log.end()}));
}

INSTANTIATE_TEST_SUITE_P(
    Logs, OnOrBeforeTest,
    ::testing::Values(
        OnOrBeforeCase{"DayWithoutCalls",
                       {Call("11-28-87"), Call("11-29-87"), Activity(), Call("12-01-87")},
                       "11-30-87",
                       2},
        OnOrBeforeCase{"TheDayItself",
                       {Call("11-29-87"), Call("11-30-87"), Call("11-30-87"), Call("12-01-87")},
                       "11-30-87",
                       3},
        OnOrBeforeCase{"DatesOutOfOrder",
                       {Call("11-29-87"), Call("11-30-87"), Call("12-05-87"), Call("11-20-87"),
                        Call("12-07-87")},
                       "11-30-87",
                       4},
        OnOrBeforeCase{
            "UnparseableDatesAreNoCandidates",
            {Call("11-29-87"), Call("13-01-87"), Call("02-30-87"), Call("1a-05-87"),
             Call("11/29/87"), Call("00-10-87"), Record("no call here at all"), Call("11-2x-87")},
            "12-31-87",
            1},
        OnOrBeforeCase{"SecondHyphenIsNotRead",
                       {Call("11-29-87"), Call("11-30/87"), Call("12-01-87")},
                       "11-30-87",
                       2},
        OnOrBeforeCase{"LeapDays",
                       {Call("02-29-88"), Call("02-29-00"), Call("02-29-01"), Call("03-01-01")},
                       "02-28-01",
                       2},
        OnOrBeforeCase{"CenturyRuleEndOf1999",
                       {Call("01-01-69"), Call("12-31-99"), Call("01-01-00"), Call("06-01-68")},
                       "12-31-99",
                       2},
        OnOrBeforeCase{"CenturyRuleIn2068",
                       {Call("01-01-69"), Call("12-31-99"), Call("01-01-00"), Call("06-01-68")},
                       "12-31-68",
                       4},
        OnOrBeforeCase{"CenturyRuleIn1970",
                       {Call("01-01-69"), Call("12-31-99"), Call("01-01-00"), Call("06-01-68")},
                       "01-01-70",
                       1},
        OnOrBeforeCase{"DateReadByItsNumericValue",
                       {Call("01-04-87"), Call("01-05-87"), Call("01-06-87")},
                       " 1-05-87",
                       2},
        OnOrBeforeCase{
            "NoCandidate", {Call("12-01-87"), Activity(), Call("12-02-87")}, "11-30-87", 0},
        OnOrBeforeCase{"NoValidDateAtAll",
                       {Record("garbage"), BlankFiller(), Call("99-99-99")},
                       "12-31-99",
                       0}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// ---------------------------------------------------------------------------
// --replace

std::vector<std::string> ReplaceLog() {
  return {Call("11-29-87", "A"), Call("11-30-87", "B"), Activity(), Call("12-01-87", "C")};
}

TEST_F(UnattendedRunTest, ReplacePutsTheNewFileInPlaceOfCallers) {
  const std::vector<std::string> log = ReplaceLog();
  disk_.AddFile("callers", Join(log));
  const UnattendedResult result = Run(Options("11-30-87", false, true));
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(result.report, "saved.log: 2 records, 128 bytes\ncallers: 2 records, 128 bytes\n");
  EXPECT_EQ(disk_.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
  EXPECT_EQ(disk_.FileBytes("saved.log"), OutputFile({log[0], log[1]}));
  EXPECT_EQ(disk_.FileBytes("callers"), OutputFile({log[2], log[3]}));
}

// Where the appender strikes, and what callers holds at the end.
struct AppendCase {
  const char* what;
  DiskCall call;  // records are appended just before this call...
  int nth;        // ...the nth of its kind
  std::vector<std::string> appended;
  std::vector<std::string> log;  // the log at the start
  Bytes callers;                 // callers at the end
};

void PrintTo(const AppendCase& c, std::ostream* out) {
  *out << c.what;
}

class ReplaceCatchUpTest : public UnattendedRunTest,
                           public ::testing::WithParamInterface<AppendCase> {};

TEST_P(ReplaceCatchUpTest, EveryAppendedRecordEndsInCallersOnce) {
  const AppendCase& c = GetParam();
  disk_.AddFile("callers", Join(c.log));
  faulty_.BeforeCall(c.call, c.nth, [&] { AppendRecords(c.appended); });
  const UnattendedResult result = Run(Options("11-30-87", false, true));
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(disk_.FileBytes("saved.log"), OutputFile({c.log[0], c.log[1]}));
  EXPECT_EQ(disk_.FileBytes("callers"), c.callers);
  EXPECT_EQ(disk_.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
}

const std::string kLate1 = Call("12-01-87", "LATE ONE");
const std::string kLate2 = Call("12-01-87", "LATE TWO");

INSTANTIATE_TEST_SUITE_P(
    Moments, ReplaceCatchUpTest,
    ::testing::Values(AppendCase{"BeforeTheOutputsArePublished",
                                 DiskCall::kSameFile,
                                 1,
                                 {kLate1, kLate2},
                                 ReplaceLog(),
                                 OutputFile({ReplaceLog()[2], ReplaceLog()[3], kLate1, kLate2})},
                      AppendCase{"JustBeforeTheRename",
                                 DiskCall::kSameFile,
                                 2,
                                 {kLate1},
                                 ReplaceLog(),
                                 OutputFile({ReplaceLog()[2], ReplaceLog()[3], kLate1})},
                      AppendCase{"IntoTheOldFileAsItIsRenamed",
                                 DiskCall::kReplace,
                                 1,
                                 {kLate1, TripleZero(), kLate2},
                                 ReplaceLog(),
                                 // The records the old file got land after the new file's
                                 // whole blocks; the triple-zero record before a call is kept.
                                 [] {
                                   Bytes bytes = OutputFile({ReplaceLog()[2], ReplaceLog()[3]});
                                   const Bytes late = Join({kLate1, TripleZero(), kLate2});
                                   bytes.insert(bytes.end(), late.begin(), late.end());
                                   return bytes;
                                 }()},
                      AppendCase{
                          "ATripleZeroRecordAtTheEndIsJudgedAgain",
                          DiskCall::kSameFile,
                          1,
                          {kLate1},
                          {Call("11-29-87", "A"), Call("11-30-87", "B"), Activity(), TripleZero()},
                          OutputFile({Activity(), TripleZero(), kLate1})},
                      AppendCase{"AFillerAppendedIsDropped",
                                 DiskCall::kSameFile,
                                 1,
                                 {BlankFiller(), kLate1},
                                 ReplaceLog(),
                                 OutputFile({ReplaceLog()[2], ReplaceLog()[3], kLate1})}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// How callers changes while the job runs, and the refusal it gets.
struct RefusalCase {
  const char* what;
  void (*change)(MemDisk& disk);
  std::string reason;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.what;
}

class ReplaceRefusalTest : public UnattendedRunTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ReplaceRefusalTest, LeavesCallersAloneAndKeepsBothOutputs) {
  const std::vector<std::string> log = ReplaceLog();
  disk_.AddFile("callers", Join(log));
  faulty_.BeforeCall(DiskCall::kSameFile, 1, [&] { GetParam().change(disk_); });
  const std::optional<Bytes> callers_then = [&] {
    MemDisk copy;
    copy.AddFile("callers", Join(log));
    GetParam().change(copy);
    return copy.FileBytes("callers");
  }();
  const UnattendedResult result = Run(Options("11-30-87", false, true));
  EXPECT_EQ(result.status, ExitStatus::kFailure);
  EXPECT_EQ(result.message, "logsnip: callers: not replaced: " + GetParam().reason +
                                "; saved.log and callers.new are kept\n");
  EXPECT_EQ(result.report, "saved.log: 2 records, 128 bytes\ncallers.new: 2 records, 128 bytes\n");
  EXPECT_EQ(disk_.FileBytes("callers"), callers_then);
  EXPECT_EQ(disk_.FileBytes("saved.log"), OutputFile({log[0], log[1]}));
  EXPECT_EQ(disk_.FileBytes("callers.new"), OutputFile({log[2], log[3]}));
  std::vector<std::string> names = {"callers.new", "saved.log"};
  if (callers_then) names.insert(names.begin(), "callers");
  EXPECT_EQ(disk_.FileNames("."), names);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReplaceRefusalTest,
    ::testing::Values(RefusalCase{"Shrank", [](MemDisk& disk) { disk.ShrinkFile("callers", 128); },
                                  "it shrank while logsnip ran"},
                      RefusalCase{
                          "Swapped",
                          [](MemDisk& disk) { disk.AddFile("callers", Join({Call("01-01-88")})); },
                          "another file took its name while logsnip ran"},
                      RefusalCase{"Removed", [](MemDisk& disk) { disk.RemoveFile("callers"); },
                                  "another file took its name while logsnip ran"},
                      RefusalCase{"PartOfARecordAppended",
                                  [](MemDisk& disk) {
                                    const Bytes part(30, 'x');
                                    disk.AppendToFile("callers", part);
                                  },
                                  "it grew by a part of a record while logsnip ran"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace logsnip
