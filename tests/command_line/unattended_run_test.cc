// SPDX-License-Identifier: MIT
// The command-line job over the in-memory disk: the --on-or-before rule on
// a table of logs, --replace catching up with records appended at each
// point of the job (before the outputs are published, just before the
// rename, and into the old file just as it is renamed) and refusing when
// callers shrank, was swapped or got a part of a record.
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "command_line/job_report.h"
#include "command_line/unattended_run.h"
#include "command_line/user_names.h"
#include "log/drives.h"
#include "support/callers_log.h"
#include "support/disk_wrapper.h"
#include "support/fake_processes.h"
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
using testing::ZeroFiller;

UnattendedOptions Options(std::string date, bool on_or_before = false, bool replace = false) {
  UnattendedOptions options;
  EXPECT_TRUE(CheckSplit(date, on_or_before, "saved.log", &options));
  options.replace = replace;
  options.wait = std::chrono::seconds(0);
  return options;
}

class UnattendedRunTest : public ::testing::Test {
 protected:
  UnattendedResult Run(const UnattendedOptions& options) {
    Drives drives(faulty_, {});
    StderrProgress progress(stderr, false, options.saved, [] { return 0; });
    return RunUnattended(options, drives, processes_, progress, std::chrono::milliseconds(0));
  }
  void AppendRecords(const std::vector<std::string>& records) {
    ASSERT_TRUE(disk_.AppendToFile("callers", Join(records)));
  }

  MemDisk disk_;
  FaultyDisk faulty_{disk_};
  FakeProcesses processes_{disk_};
};

// ---------------------------------------------------------------------------
// --on-or-before

struct OnOrBeforeCase {
  const char* what;
  std::vector<std::string> log;
  std::string date;
  int cut;  // 1-based; 0: no candidate
  // With no candidate: what the note adds about the log's dates.
  std::string dates = "";
  // A saved file that an earlier run made, there before the run.
  std::optional<Bytes> saved_before = std::nullopt;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// OnOrBeforeCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const OnOrBeforeCase& c, std::ostream* out) {
  *out << c.what;
}

class OnOrBeforeTest : public UnattendedRunTest,
                       public ::testing::WithParamInterface<OnOrBeforeCase> {};

// No candidate is no failure: there is nothing to archive yet (a month
// without calls), or an earlier run archived it; the job says so on
// standard output, makes nothing and succeeds, with --replace and in a
// dry run too.
TEST_P(OnOrBeforeTest, CutsAtTheHighestRecordOnOrBeforeTheDate) {
  const OnOrBeforeCase& c = GetParam();
  disk_.AddFile("callers", Join(c.log));
  if (c.saved_before) disk_.AddFile("saved.log", *c.saved_before);
  if (c.cut == 0) {
    const std::vector<std::string> names = disk_.FileNames(".");
    for (const auto& [replace, dry_run] : {std::pair{false, false}, std::pair{true, false},
                                           std::pair{false, true}, std::pair{true, true}}) {
      SCOPED_TRACE(std::string(replace ? "--replace" : "a split") + (dry_run ? ", dry run" : ""));
      UnattendedOptions options = Options(c.date, true, replace);
      options.dry_run = dry_run;
      const UnattendedResult result = Run(options);
      EXPECT_EQ(result.status, ExitStatus::kDone);
      EXPECT_EQ(result.report,
                "nothing to cut in callers: no record dated on or before " + c.date + c.dates +
                    "; nothing was created" +
                    (c.saved_before ? ", and saved.log is there already from an earlier run" : "") +
                    "\n");
      EXPECT_EQ(result.message, "");
      EXPECT_EQ(disk_.FileNames("."), names);
      EXPECT_EQ(disk_.FileBytes("callers"), Join(c.log));
    }
    return;
  }
  const UnattendedResult result = Run(Options(c.date, true));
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
        OnOrBeforeCase{"NoCandidate",
                       {Call("12-01-87"), Activity(), Call("12-02-87")},
                       "11-30-87",
                       0,
                       "; the log's dates run from 12-01-87 to 12-02-87"},
        OnOrBeforeCase{"NoValidDateAtAll",
                       {Record("garbage"), BlankFiller(), Call("99-99-99")},
                       "12-31-99",
                       0,
                       "; the log has no call with a whole date"},
        OnOrBeforeCase{"AnEmptyLog", {}, "11-30-87", 0, "; the log has no call with a whole date"},
        // The same job again, once it did its work: callers holds only
        // what came after the date, and the saved file is there.
        OnOrBeforeCase{"TheJobAgainOnceItSucceeded",
                       {Call("12-01-87", "C"), Activity()},
                       "11-30-87",
                       0,
                       "; the log's dates run from 12-01-87 to 12-01-87",
                       OutputFile({Call("11-29-87", "A"), Call("11-30-87", "B")})}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// ---------------------------------------------------------------------------
// --replace

std::vector<std::string> ReplaceLog() {
  // The log of nearly all tests below. At 11-30-87 it splits after B: records 0 and 1 are saved,
  // the activity record and C remain. Four records of 64 bytes make 256, so each half is the 128
  // bytes that the reports name. Changing the number of records or the dates here changes those
  // texts and many expected files.
  return {Call("11-29-87", "A"), Call("11-30-87", "B"), Activity(), Call("12-01-87", "C")};
}

// With --replace the second half ends under the name callers, and the report names it so. A
// callers.new must not appear at any point after the run.
TEST_F(UnattendedRunTest, ReplacePutsTheNewFileInPlaceOfCallers) {
  const std::vector<std::string> log = ReplaceLog();
  disk_.AddFile("callers", Join(log));
  const UnattendedResult result = Run(Options("11-30-87", false, true));
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(result.report, "saved.log: 2 records, 128 bytes\ncallers: 2 records, 128 bytes\n");
  // The whole listing is compared, here and in the tests below, so a temporary name or the old
  // callers' own name that the job failed to remove makes the test fail.
  EXPECT_EQ(disk_.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
  EXPECT_EQ(disk_.FileBytes("saved.log"), OutputFile({log[0], log[1]}));
  EXPECT_EQ(disk_.FileBytes("callers"), OutputFile({log[2], log[3]}));
}

// The name of the job's own that the file of round `round` has during a
// replace (".logsnip-<16 hex digits>-<round>"), or "".
std::string RoundName(const MemDisk& disk, int round) {
  const std::string end = "-" + std::to_string(round);
  for (const std::string& name : disk.FileNames(".")) {
    if (name.starts_with(".logsnip-") && name.size() == 9 + 16 + end.size() &&
        name.ends_with(end)) {
      return name;
    }
  }
  return "";
}

// The records of `bytes` as text, for messages (a zero byte as '.').
std::string Text(const std::optional<Bytes>& bytes) {
  if (!bytes) return "(no file)";
  std::string text;
  for (std::size_t at = 0; at < bytes->size(); ++at) {
    if (at % 64 == 0) text += "\n  ";
    text += (*bytes)[at] == 0 ? '.' : static_cast<char>((*bytes)[at]);
  }
  return text;
}

// Which file records are appended to.
enum class Target : std::uint8_t {
  kCallers,  // the file named callers at that moment
  kOld,      // the old callers under the name of round 1, once exchanged
};

// One append of records just before a call.
struct Strike {
  DiskCall call;
  int nth;  // the nth call of its kind
  Target target;
  std::vector<std::string> records;
};

// Where the appender strikes, and what callers holds at the end.
struct AppendCase {
  const char* what;
  std::vector<Strike> strikes;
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
  for (const Strike& strike : c.strikes) {
    faulty_.BeforeCall(strike.call, strike.nth, [this, &strike] {
      const std::string name = strike.target == Target::kOld ? RoundName(disk_, 1) : "callers";
      ASSERT_NE(name, "");
      ASSERT_TRUE(disk_.AppendToFile(name, Join(strike.records))) << name;
    });
  }
  // Time for the rounds that move late records (nothing here waits).
  UnattendedOptions options = Options("11-30-87", false, true);
  options.wait = std::chrono::seconds(30);
  const UnattendedResult result = Run(options);
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(disk_.FileBytes("saved.log"), OutputFile({c.log[0], c.log[1]}));
  EXPECT_EQ(disk_.FileBytes("callers"), c.callers) << Text(disk_.FileBytes("callers"));
  EXPECT_EQ(disk_.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
}

// Both late records have the date of call C, after the cut. Their texts differ so that a swapped
// order or a repeated record shows in the comparison.
const std::string kLate1 = Call("12-01-87", "LATE ONE");
const std::string kLate2 = Call("12-01-87", "LATE TWO");

// The new file's whole blocks, then records appended after them.
Bytes Appended(const std::vector<std::string>& kept, const std::vector<std::string>& late) {
  // Only the kept records go through OutputFile; the late ones follow as plain records. This tells
  // the two ways of catching up apart: two kept records and one late one give 128 + 64 = 192 bytes
  // here, whereas records caught up before the outputs have names are expected inside one
  // OutputFile.
  Bytes bytes = OutputFile(kept);
  const Bytes more = Join(late);
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// The leases on callers: the first proves, before anything is made, that
// no writer keeps it open; under the second the new log catches up and is
// exchanged with callers; the third is on the old callers, under its name
// of round 1, once nobody has it open; the fourth on callers again, while
// round 2 takes what reached it. Records appended before the second lease
// are caught up with the keep rule applied; records that reach the old
// callers in the moment of the exchange or after it are moved, as they
// are, in a second round, after the new log's whole blocks and before
// what the logger appended to the new callers meanwhile.
INSTANTIATE_TEST_SUITE_P(
    Moments, ReplaceCatchUpTest,
    ::testing::Values(
        AppendCase{"WhileTheOutputsAreWritten",
                   {{DiskCall::kCreateUnnamed, 2, Target::kCallers, {kLate1, kLate2}}},
                   ReplaceLog(),
                   OutputFile({ReplaceLog()[2], ReplaceLog()[3], kLate1, kLate2})},
        AppendCase{"JustBeforeTheLeaseOfTheExchange",
                   {{DiskCall::kTakeWriteLease, 2, Target::kCallers, {kLate1, kLate2}}},
                   ReplaceLog(),
                   OutputFile({ReplaceLog()[2], ReplaceLog()[3], kLate1, kLate2})},
        AppendCase{"InTheMomentOfTheExchange",
                   {{DiskCall::kExchangeInFolder, 1, Target::kCallers, {kLate1}}},
                   ReplaceLog(),
                   Appended({ReplaceLog()[2], ReplaceLog()[3]}, {kLate1})},
        AppendCase{"IntoTheOldFileAfterTheExchange",
                   {{DiskCall::kTakeWriteLease, 4, Target::kOld, {kLate1, TripleZero(), kLate2}}},
                   ReplaceLog(),
                   // The triple-zero record before a call is kept.
                   Appended({ReplaceLog()[2], ReplaceLog()[3]}, {kLate1, TripleZero(), kLate2})},
        AppendCase{"IntoBothFilesInOrder",
                   {{DiskCall::kTakeWriteLease, 4, Target::kOld, {kLate1}},
                    {DiskCall::kTakeWriteLease, 4, Target::kCallers, {kLate2}}},
                   ReplaceLog(),
                   Appended({ReplaceLog()[2], ReplaceLog()[3]}, {kLate1, kLate2})},
        AppendCase{"ATripleZeroRecordAtTheEndIsJudgedAgain",
                   {{DiskCall::kCreateUnnamed, 2, Target::kCallers, {kLate1}}},
                   {Call("11-29-87", "A"), Call("11-30-87", "B"), Activity(), TripleZero()},
                   OutputFile({Activity(), TripleZero(), kLate1})},
        AppendCase{"ATripleZeroRecordAtTheEndIsJudgedAgainUnderTheLease",
                   {{DiskCall::kTakeWriteLease, 2, Target::kCallers, {kLate1}}},
                   {Call("11-29-87", "A"), Call("11-30-87", "B"), Activity(), TripleZero()},
                   OutputFile({Activity(), TripleZero(), kLate1})},
        AppendCase{"AFillerAppendedIsDropped",
                   {{DiskCall::kTakeWriteLease, 2, Target::kCallers, {BlankFiller(), kLate1}}},
                   ReplaceLog(),
                   OutputFile({ReplaceLog()[2], ReplaceLog()[3], kLate1})}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// How callers changes while the outputs are written, and the refusal it
// gets. The new log is kept as callers.new, or, where a file has that
// name (an earlier plain split's), under the job's own name of round 1.
struct RefusalCase {
  const char* what;
  void (*change)(MemDisk& disk);
  std::string reason;
  std::string taken_new_name = "";  // a file there before the run, if any
  // When callers changes: just before this call.
  DiskCall call = DiskCall::kCreateUnnamed;
  int nth = 2;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.what;
}

class ReplaceRefusalTest : public UnattendedRunTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ReplaceRefusalTest, LeavesCallersAloneAndKeepsBothOutputs) {
  const std::vector<std::string> log = ReplaceLog();
  disk_.AddFile("callers", Join(log));
  faulty_.BeforeCall(GetParam().call, GetParam().nth, [&] { GetParam().change(disk_); });
  const std::optional<Bytes> callers_then = [&] {
    MemDisk copy;
    copy.AddFile("callers", Join(log));
    GetParam().change(copy);
    return copy.FileBytes("callers");
  }();
  const std::string& taken = GetParam().taken_new_name;
  const std::string taken_bytes = "a plain split's new log";
  if (!taken.empty()) disk_.AddFile(taken, taken_bytes);
  const UnattendedResult result = Run(Options("11-30-87", false, true));
  const std::string new_log = taken.empty() ? "callers.new" : RoundName(disk_, 1);
  ASSERT_NE(new_log, "");
  EXPECT_EQ(result.status, ExitStatus::kFailure);
  EXPECT_EQ(result.message,
            "logsnip: callers: not replaced: " + GetParam().reason + "; " +
                (taken.empty() ? "saved.log and callers.new are kept"
                               : "saved.log is kept, and the new log as " + new_log +
                                     ", since a file has the name callers.new") +
                "\n");
  EXPECT_EQ(result.report,
            "saved.log: 2 records, 128 bytes\n" + new_log + ": 2 records, 128 bytes\n");
  EXPECT_EQ(disk_.FileBytes("callers"), callers_then);
  EXPECT_EQ(disk_.FileBytes("saved.log"), OutputFile({log[0], log[1]}));
  EXPECT_EQ(disk_.FileBytes(new_log), OutputFile({log[2], log[3]}));
  if (!taken.empty()) {
    EXPECT_EQ(disk_.FileBytes(taken), Bytes(taken_bytes.begin(), taken_bytes.end()));
  }
  // No journal stays.
  std::vector<std::string> names = {new_log, "saved.log"};
  if (!taken.empty()) names.push_back(taken);
  if (callers_then) names.emplace_back("callers");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(disk_.FileNames("."), names);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReplaceRefusalTest,
    ::testing::Values(
        RefusalCase{"Shrank", [](MemDisk& disk) { disk.ShrinkFile("callers", 128); },
                    "it shrank while logsnip ran"},
        RefusalCase{"Swapped",
                    [](MemDisk& disk) { disk.AddFile("callers", Join({Call("01-01-88")})); },
                    "another file took its name while logsnip ran"},
        RefusalCase{"Removed", [](MemDisk& disk) { disk.RemoveFile("callers"); },
                    "another file took its name while logsnip ran"},
        RefusalCase{"PartOfARecordAppended",
                    [](MemDisk& disk) {
                      const Bytes part(30, 'x');
                      disk.AppendToFile("callers", part);
                    },
                    "it grew by a part of a record while logsnip ran"},
        RefusalCase{"ShrankWithCallersNewTaken",
                    [](MemDisk& disk) { disk.ShrinkFile("callers", 128); },
                    "it shrank while logsnip ran", "callers.new"},
        RefusalCase{"SwappedWithCallersNewTakenInAnotherLetterCase",
                    [](MemDisk& disk) { disk.AddFile("callers", Join({Call("01-01-88")})); },
                    "another file took its name while logsnip ran", "CALLERS.NEW"},
        // Under the lease of the exchange, once the journal and the
        // new log's own name are there.
        RefusalCase{"ShrankJustBeforeTheExchange",
                    [](MemDisk& disk) { disk.ShrinkFile("callers", 128); },
                    "it shrank while logsnip ran", "", DiskCall::kTakeWriteLease, 2},
        RefusalCase{"ShrankJustBeforeTheExchangeWithCallersNewTaken",
                    [](MemDisk& disk) { disk.ShrinkFile("callers", 128); },
                    "it shrank while logsnip ran", "callers.new", DiskCall::kTakeWriteLease, 2}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// What --replace needs before it creates anything, and the refusal when
// it is missing: callers and every other file stay as they are.
struct PreconditionCase {
  const char* what;
  void (*set_up)(MemDisk& disk, FakeProcesses& processes);
  std::string reason;
};

void PrintTo(const PreconditionCase& c, std::ostream* out) {
  *out << c.what;
}

class ReplacePreconditionTest : public UnattendedRunTest,
                                public ::testing::WithParamInterface<PreconditionCase> {};

TEST_P(ReplacePreconditionTest, IsRefusedBeforeAnythingIsCreated) {
  disk_.AddFile("callers", Join(ReplaceLog()));
  disk_.SetFileOwner("callers", 1000, 1000, 0640);
  disk_.SetFileOwner(".", 1000, 1000, 0755);  // the logger's folder
  GetParam().set_up(disk_, processes_);
  const std::optional<Bytes> callers = disk_.FileBytes("callers");
  const UnattendedResult result = Run(Options("11-30-87", false, true));
  EXPECT_EQ(result.status, ExitStatus::kFailure);
  EXPECT_EQ(result.message, "logsnip: callers: --replace refused: " + GetParam().reason +
                                "; nothing was created\n");
  EXPECT_EQ(result.report, "");
  EXPECT_EQ(disk_.FileNames("."), std::vector<std::string>{"callers"});
  EXPECT_EQ(disk_.FileBytes("callers"), callers);
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kCreateUnnamed).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Needs, ReplacePreconditionTest,
    ::testing::Values(
        PreconditionCase{"HeldOpenByAnotherProcess",
                         [](MemDisk& disk, FakeProcesses& processes) {
                           // The lease proves the holder; the scan names it.
                           ASSERT_TRUE(disk.OpenWriter("callers"));
                           processes.SetHolders("callers", {{4242, "logger"}});
                         },
                         "process 4242 (logger) has it open (waited 0 s); a writer must open "
                         "callers for each record and close it again (see logsnip(1))"},
        PreconditionCase{"APartOfARecordAtTheEnd",
                         [](MemDisk& disk, FakeProcesses& /*processes*/) {
                           disk.AppendToFile("callers", Bytes(30, 'x'));
                         },
                         "it ends in a part of a record (286 bytes are no whole number of 64-byte "
                         "records): the logger may be writing a record; try again once it has "
                         "written it, or split without --replace"},
        PreconditionCase{"AnotherUsersLogWithoutRoot",
                         [](MemDisk& disk, FakeProcesses& processes) {
                           disk.SetIdentity({2000, 2000, {}, false});
                           processes.SetIdentity({2000, 2000, {}, false});
                         },
                         "the new callers must belong to " + UserText(1000) + " and " +
                             GroupText(1000) + " as callers does, and " + UserText(2000) +
                             " may not give a file to them: run logsnip as root or as " +
                             UserText(1000)},
        PreconditionCase{"TheOwnersLogOfAGroupNotTheirs",
                         [](MemDisk& disk, FakeProcesses& processes) {
                           disk.SetIdentity({1000, 100, {200}, false});
                           processes.SetIdentity({1000, 100, {200}, false});
                         },
                         "the new callers must belong to " + UserText(1000) + " and " +
                             GroupText(1000) + " as callers does, and " + UserText(1000) +
                             " may not give a file to them: run logsnip as root or as " +
                             UserText(1000)}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(UnattendedRunTest, ReplaceWaitsForAWriterToCloseCallers) {
  disk_.AddFile("callers", Join(ReplaceLog()));
  const std::optional<FileHandle> writer = disk_.OpenWriter("callers");
  ASSERT_TRUE(writer);
  processes_.SetHolders("callers", {{4242, "logger"}});
  // The writer closes callers after the lease was refused twice.
  faulty_.BeforeCall(DiskCall::kTakeWriteLease, 3, [&] {
    ASSERT_EQ(disk_.Close(*writer), ErrorNumber::kNone);
    processes_.SetHolders("callers", {});
  });
  UnattendedOptions options = Options("11-30-87", false, true);
  options.wait = std::chrono::seconds(30);
  const UnattendedResult result = Run(options);
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(disk_.FileBytes("callers"), OutputFile({ReplaceLog()[2], ReplaceLog()[3]}));
}

// Who may own the outputs: root gives the new callers the old one's
// owner, group and mode, and the saved file too where it lies beside
// callers (elsewhere, on another drive, it stays root's, with callers'
// group and mode); a run without privilege gives them the group only where
// it is one of its own, and then drops the group's permissions.
struct OwnershipCase {
  const char* what;
  RunIdentity who;
  bool replace;
  FileFacts callers;  // owner, group, mode
  FileFacts saved;
  FileFacts fresh;
  std::string saved_name = "saved.log";  // "a:saved.log": drive A:, the folder "archive"
};

void PrintTo(const OwnershipCase& c, std::ostream* out) {
  *out << c.what;
}

class OwnershipTest : public UnattendedRunTest,
                      public ::testing::WithParamInterface<OwnershipCase> {};

TEST_P(OwnershipTest, OutputsAreNeverMoreReadableThanCallers) {
  const OwnershipCase& c = GetParam();
  disk_.AddFile("callers", Join(ReplaceLog()));
  disk_.SetFileOwner("callers", c.callers.owner, c.callers.group, c.callers.mode);
  disk_.SetFileOwner(".", c.callers.owner, c.callers.group, 0755);  // the logger's folder
  disk_.AddDirectory("archive");
  disk_.SetIdentity(c.who);
  processes_.SetIdentity(c.who);
  UnattendedOptions options = Options("11-30-87", false, c.replace);
  EXPECT_TRUE(CheckSplit(options.date, false, c.saved_name, &options));
  DriveDirectories directories;
  directories[1] = "archive";  // A:
  Drives drives(faulty_, directories);
  StderrProgress progress(stderr, false, options.saved, [] { return 0; });
  const UnattendedResult result =
      RunUnattended(options, drives, processes_, progress, std::chrono::milliseconds(0));
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  const std::string saved_path =
      c.saved_name.starts_with("a:") ? "archive/" + c.saved_name.substr(2) : c.saved_name;
  for (auto [name, want] :
       {std::pair{saved_path, c.saved},
        std::pair{std::string(c.replace ? "callers" : "callers.new"), c.fresh}}) {
    const std::optional<FileFacts> facts = disk_.FactsOf(name);
    ASSERT_TRUE(facts.has_value()) << name;
    EXPECT_EQ(facts->owner, want.owner) << name;
    EXPECT_EQ(facts->group, want.group) << name;
    EXPECT_EQ(facts->mode, want.mode) << name;
  }
}

// The other fields of FileFacts keep their defaults; the test compares owner, group and mode and
// nothing else.
FileFacts Owned(std::uint32_t owner, std::uint32_t group, std::uint32_t mode) {
  FileFacts facts;
  facts.owner = owner;
  facts.group = group;
  facts.mode = mode;
  return facts;
}

INSTANTIATE_TEST_SUITE_P(Runs, OwnershipTest,
                         ::testing::Values(OwnershipCase{"RootReplacesTheLoggersLog",
                                                         {0, 0, {}, true},
                                                         true,
                                                         Owned(65534, 65534, 0640),
                                                         Owned(65534, 65534, 0640),
                                                         Owned(65534, 65534, 0640)},
                                           OwnershipCase{"RootSplitsAPrivateLog",
                                                         {0, 0, {}, true},
                                                         false,
                                                         Owned(65534, 65534, 0600),
                                                         Owned(65534, 65534, 0600),
                                                         Owned(65534, 65534, 0600)},
                                           OwnershipCase{"RootSavesOnAnotherDrive",
                                                         {0, 0, {}, true},
                                                         true,
                                                         Owned(65534, 65534, 0640),
                                                         Owned(0, 65534, 0640),
                                                         Owned(65534, 65534, 0640),
                                                         "a:saved.log"},
                                           OwnershipCase{"TheOwnerReplacesItsLog",
                                                         {1000, 1000, {}, false},
                                                         true,
                                                         Owned(1000, 1000, 0664),
                                                         Owned(1000, 1000, 0664),
                                                         Owned(1000, 1000, 0664)},
                                           OwnershipCase{"TheOwnerSavesOnAnotherDrive",
                                                         {1000, 1000, {}, false},
                                                         false,
                                                         Owned(1000, 1000, 0664),
                                                         Owned(1000, 1000, 0664),
                                                         Owned(1000, 1000, 0664),
                                                         "a:saved.log"},
                                           OwnershipCase{"AReaderOfAnotherGroup",
                                                         {2000, 2000, {}, false},
                                                         false,
                                                         Owned(1000, 1000, 0644),
                                                         Owned(2000, 2000, 0604),
                                                         Owned(2000, 2000, 0604)}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

// A disk whose chosen call does what it is asked and then reports a
// failure, as a call whose result is in doubt (a lost answer over the
// network) does.
class DoubtfulDisk final : public DiskWrapper {
 public:
  DoubtfulDisk(Disk& disk, DiskCall doubtful) : DiskWrapper(disk), doubtful_(doubtful) {}
  SystemFailure LinkInFolder(FileHandle handle, FileHandle folder,
                             const std::string& name) override {
    return Doubt(DiskCall::kLinkInFolder, DiskWrapper::LinkInFolder(handle, folder, name));
  }
  SystemFailure ExchangeInFolder(FileHandle folder, const std::string& a, const std::string& b,
                                 bool* supported) override {
    return Doubt(DiskCall::kExchangeInFolder,
                 DiskWrapper::ExchangeInFolder(folder, a, b, supported));
  }

 private:
  SystemFailure Doubt(DiskCall call, SystemFailure result) const {
    if (call == doubtful_ && result.ok()) return {ErrorNumber::kDiskMediaError, 0, {}};
    return result;
  }
  DiskCall doubtful_;
};

TEST(UnattendedDoubtTest, ANameThatTookEffectDespiteAFailureIsKept) {
  for (DiskCall doubtful : {DiskCall::kLinkInFolder, DiskCall::kExchangeInFolder}) {
    SCOPED_TRACE(CallName(doubtful));
    MemDisk disk;
    disk.AddFile("callers", Join(ReplaceLog()));
    DoubtfulDisk doubting(disk, doubtful);
    FakeProcesses processes(disk);
    Drives drives(doubting, {});
    StderrProgress progress(stderr, false, "saved.log", [] { return 0; });
    const UnattendedResult result =
        RunUnattended(Options("11-30-87", false, true), drives, processes, progress, {});
    EXPECT_EQ(result.status, ExitStatus::kDone) << result.message;
    EXPECT_EQ(disk.FileBytes("saved.log"), OutputFile({ReplaceLog()[0], ReplaceLog()[1]}));
    EXPECT_EQ(disk.FileBytes("callers"), OutputFile({ReplaceLog()[2], ReplaceLog()[3]}));
    EXPECT_EQ(disk.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
  }
}

// After the exchange callers is the new log: a writer that keeps the old
// callers open past --wait, or records that keep reaching it, end the job
// with status 6; both outputs stay, and so do the old callers under its
// name of the job's own and the journal, from which the same command
// finishes the job.
TEST_F(UnattendedRunTest, AProblemAfterTheExchangeKeepsEverythingAndHasAStatusOfItsOwn) {
  struct Case {
    const char* what;
    void (*strike)(MemDisk& disk, FakeProcesses& processes, const std::string& old_name,
                   FileHandle* writer);
    std::string problem;
    int late;  // records that the run after it moves
  };
  const std::vector<Case> cases = {
      {"a writer holds the old callers",
       [](MemDisk& disk, FakeProcesses& processes, const std::string& old_name,
          FileHandle* writer) {
         const std::optional<FileHandle> opened = disk.OpenWriter(old_name);
         ASSERT_TRUE(opened);
         *writer = *opened;
         processes.SetHolders(old_name, {{4242, "logger"}});
       },
       "process 4242 (logger) has the old callers open still", 0},
      {"records keep reaching the old callers, and --wait 0 gives no time for a round",
       [](MemDisk& disk, FakeProcesses& /*processes*/, const std::string& old_name,
          FileHandle* /*writer*/) { ASSERT_TRUE(disk.AppendToFile(old_name, Join({kLate1}))); },
       "records kept reaching the old callers", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemDisk disk;
    FaultyDisk faulty(disk);
    disk.AddFile("callers", Join(ReplaceLog()));
    FakeProcesses processes(disk);
    std::string old_name;
    FileHandle writer = -1;
    // The fourth lease is the one on the old callers once exchanged.
    faulty.BeforeCall(DiskCall::kTakeWriteLease, 4, [&] {
      old_name = RoundName(disk, 1);
      c.strike(disk, processes, old_name, &writer);
    });
    Drives drives(faulty, {});
    StderrProgress progress(stderr, false, "saved.log", [] { return 0; });
    const UnattendedResult result =
        RunUnattended(Options("11-30-87", false, true), drives, processes, progress, {});
    ASSERT_NE(old_name, "");
    EXPECT_EQ(result.status, ExitStatus::kReplacedButFailed);
    EXPECT_EQ(result.message, "logsnip: callers: was replaced, but " + c.problem +
                                  "; the records written to the old callers meanwhile are kept "
                                  "in " +
                                  old_name +
                                  ", which the same command run again adds to callers\n");
    EXPECT_EQ(result.report, "saved.log: 2 records, 128 bytes\ncallers: 2 records, 128 bytes\n");
    EXPECT_EQ(disk.FileBytes("saved.log"), OutputFile({ReplaceLog()[0], ReplaceLog()[1]}));
    EXPECT_EQ(disk.FileBytes("callers"), OutputFile({ReplaceLog()[2], ReplaceLog()[3]}));
    std::vector<std::string> names = {".logsnip-journal", old_name, "callers", "saved.log"};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(disk.FileNames("."), names);
    EXPECT_TRUE(disk.FileBytes(old_name)->size() >= Join(ReplaceLog()).size());
    // The writer is gone: the same command finishes the job.
    if (writer >= 0) {
      ASSERT_EQ(disk.Close(writer), ErrorNumber::kNone);
    }
    UnattendedOptions again = Options("11-30-87", false, true);
    again.wait = std::chrono::seconds(30);
    const UnattendedResult finished = RunUnattended(again, drives, processes, progress, {});
    ASSERT_EQ(finished.status, ExitStatus::kDone) << finished.message;
    EXPECT_EQ(finished.report, EarlierReplaceLine(c.late));
    std::vector<std::string> late;
    if (c.late > 0) late.push_back(kLate1);
    EXPECT_EQ(disk.FileBytes("callers"), Appended({ReplaceLog()[2], ReplaceLog()[3]}, late));
    EXPECT_EQ(disk.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
  }
}

// A signal that arrives once callers is the new log, while the job waits
// for the old one's writers where the file system grants no lease, does
// not stop it: the saved file, which alone holds the old records, stays.
TEST_F(UnattendedRunTest, ASignalOnceCallersIsTheNewLogDoesNotStopTheJob) {
  disk_.AddFile("callers", Join(ReplaceLog()));
  int signal = 0;
  faulty_.BeforeCall(DiskCall::kTakeWriteLease, 4, [&] { signal = SIGTERM; });
  faulty_.RefuseAt(DiskCall::kTakeWriteLease, 4, FaultyDisk::Refusal::kUnsupported);
  Drives drives(faulty_, {});
  StderrProgress progress(stderr, false, "saved.log", [&] { return signal; });
  const UnattendedResult result = RunUnattended(Options("11-30-87", false, true), drives,
                                                processes_, progress, std::chrono::milliseconds(0));
  ASSERT_EQ(signal, SIGTERM) << "the lease on the old callers was never asked for";
  EXPECT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(disk_.FileBytes("saved.log"), OutputFile({ReplaceLog()[0], ReplaceLog()[1]}));
  EXPECT_EQ(disk_.FileBytes("callers"), OutputFile({ReplaceLog()[2], ReplaceLog()[3]}));
  EXPECT_EQ(disk_.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
}

// A signal seen at each point where a stage looks for one comes back as
// the stop of the job, with that signal: no message, no report, nothing
// left but callers, nothing open, and the stage after it never reached.
// `arm` is the disk call just before which the signal arrives; `refuse`,
// where given, is refused as held elsewhere, so that the job waits there.
struct SignalPoint {
  const char* what;
  bool replace;
  int signal;
  DiskCall arm;
  int arm_nth;
  std::optional<DiskCall> refuse;
  DiskCall later;       // a call that the job makes only after the point
  int later_calls;      // how many of them it has made when it stops
  bool append = false;  // records reach callers as the signal arrives
};

void PrintTo(const SignalPoint& c, std::ostream* out) {
  *out << c.what;
}

class SignalPointTest : public UnattendedRunTest,
                        public ::testing::WithParamInterface<SignalPoint> {};

TEST_P(SignalPointTest, ComesBackAsTheStopOfTheJobAndLeavesOnlyCallers) {
  const SignalPoint& c = GetParam();
  disk_.AddFile("callers", Join(ReplaceLog()));
  Bytes callers = Join(ReplaceLog());
  int signal = 0;
  faulty_.BeforeCall(c.arm, c.arm_nth, [&] {
    signal = c.signal;
    if (c.append) AppendRecords({kLate1});
  });
  if (c.append) {
    const Bytes late = Join({kLate1});
    callers.insert(callers.end(), late.begin(), late.end());
  }
  if (c.refuse) faulty_.RefuseAt(*c.refuse, c.arm_nth, FaultyDisk::Refusal::kHeldElsewhere);
  UnattendedOptions options = Options("11-30-87", false, c.replace);
  options.wait = std::chrono::seconds(30);
  Drives drives(faulty_, {});
  StderrProgress progress(stderr, false, "saved.log", [&] { return signal; });
  const UnattendedResult result =
      RunUnattended(options, drives, processes_, progress, std::chrono::milliseconds(0));
  ASSERT_EQ(signal, c.signal) << "the point was never reached";
  EXPECT_EQ(result.stopped_by, c.signal) << result.message;
  EXPECT_EQ(result.status, ExitStatus::kFailure);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(result.report, "");
  EXPECT_FALSE(result.callers_replaced);
  EXPECT_EQ(faulty_.CallCount(c.later), c.later_calls);
  EXPECT_EQ(disk_.FileNames("."), std::vector<std::string>{"callers"});
  EXPECT_EQ(disk_.FileBytes("callers"), callers);
  EXPECT_EQ(disk_.OpenHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    UnattendedRun, SignalPointTest,
    ::testing::Values(SignalPoint{"WhileWaitingForTheLock", false, SIGTERM, DiskCall::kLockFolder,
                                  1, DiskCall::kLockFolder, DiskCall::kLockFolder, 1},
                      SignalPoint{"InTheSearch", false, SIGHUP, DiskCall::kRead, 1, std::nullopt,
                                  DiskCall::kCreateUnnamed, 0},
                      SignalPoint{"InTheCopyOfTheSavedFile", false, SIGINT,
                                  DiskCall::kCreateUnnamed, 2, std::nullopt, DiskCall::kWrite, 0},
                      SignalPoint{"InTheCopyOfTheNewLog", false, SIGQUIT, DiskCall::kWrite, 1,
                                  std::nullopt, DiskCall::kWrite, 1},
                      SignalPoint{"BeforePublishing", false, SIGTERM, DiskCall::kSync, 2,
                                  std::nullopt, DiskCall::kLinkInFolder, 0},
                      SignalPoint{"WhileAReplaceWaitsForWritersBeforeCreating", true, SIGTERM,
                                  DiskCall::kTakeWriteLease, 1, DiskCall::kTakeWriteLease,
                                  DiskCall::kCreateUnnamed, 0},
                      SignalPoint{"WhileAReplaceWaitsForWritersBeforeTheExchange", true, SIGHUP,
                                  DiskCall::kTakeWriteLease, 2, DiskCall::kTakeWriteLease,
                                  DiskCall::kExchangeInFolder, 0},
                      SignalPoint{"WhileAReplaceCatchesUp", true, SIGTERM,
                                  DiskCall::kTakeWriteLease, 2, std::nullopt,
                                  DiskCall::kExchangeInFolder, 0, true}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// A full disk while the new log catches up with records that reached
// callers just before the exchange: callers is as it was, and nothing of
// the job stays, though the record file gave up its handle on the full
// disk.
TEST_F(UnattendedRunTest, AFullDiskWhileTheNewLogCatchesUpLeavesOnlyCallers) {
  disk_.AddFile("callers", Join(ReplaceLog()));
  const Bytes before = Join(ReplaceLog());
  faulty_.BeforeCall(DiskCall::kTakeWriteLease, 2, [&] {
    AppendRecords({kLate1, kLate2});
    faulty_.FailAt(DiskCall::kWrite, faulty_.CallCount(DiskCall::kWrite) + 1,
                   ErrorNumber::kDiskFull, true);
  });
  const UnattendedResult result = Run(Options("11-30-87", false, true));
  EXPECT_EQ(result.status, ExitStatus::kFailure) << result.message;
  EXPECT_EQ(disk_.FileNames("."), std::vector<std::string>{"callers"});
  Bytes now = before;
  const Bytes late = Join({kLate1, kLate2});
  now.insert(now.end(), late.begin(), late.end());
  EXPECT_EQ(disk_.FileBytes("callers"), now);
}

// The last step, the sync of the folder once the old callers' own name is
// gone, fails: the late record is in callers already, and the message says
// so instead of naming a file that no longer exists.
TEST_F(UnattendedRunTest, AFailureOnceTheLateRecordsAreInCallersNamesNoFileThatKeepsThem) {
  // A replace during which the late record reaches the old callers.
  const auto replace = [&](MemDisk& disk, FaultyDisk& faulty) {
    disk.AddFile("callers", Join(ReplaceLog()));
    FakeProcesses processes(disk);
    faulty.BeforeCall(DiskCall::kTakeWriteLease, 4,
                      [&] { ASSERT_TRUE(disk.AppendToFile(RoundName(disk, 1), Join({kLate1}))); });
    Drives drives(faulty, {});
    StderrProgress progress(stderr, false, "saved.log", [] { return 0; });
    UnattendedOptions options = Options("11-30-87", false, true);
    options.wait = std::chrono::seconds(30);
    return RunUnattended(options, drives, processes, progress, {});
  };
  MemDisk clean;
  FaultyDisk counted(clean);
  ASSERT_EQ(replace(clean, counted).status, ExitStatus::kDone);
  ASSERT_EQ(clean.FileBytes("callers"), Appended({ReplaceLog()[2], ReplaceLog()[3]}, {kLate1}));
  faulty_.FailAt(DiskCall::kSyncFolder, counted.CallCount(DiskCall::kSyncFolder),
                 ErrorNumber::kDiskMediaError);
  const UnattendedResult result = replace(disk_, faulty_);
  EXPECT_EQ(result.status, ExitStatus::kReplacedButFailed);
  EXPECT_EQ(result.message,
            "logsnip: callers: was replaced, but cannot sync folder 'callers': Input/output error "
            "(error 72); the records written to the old callers meanwhile are in callers\n");
  EXPECT_EQ(disk_.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
  EXPECT_EQ(disk_.FileBytes("callers"), clean.FileBytes("callers"));
}
// A failed sync of the log's folder names the folder as -C gave it, or "."
// without -C, not the current folder that the job works in.
TEST_F(UnattendedRunTest, AFailedSyncOfTheFolderNamesItAsMinusCGaveIt) {
  for (const std::string directory : {"/srv/bbs", ""}) {
    SCOPED_TRACE(directory);
    MemDisk disk;
    FaultyDisk faulty(disk);
    disk.AddFile("callers", Join(ReplaceLog()));
    faulty.FailAt(DiskCall::kSyncFolder, 1, ErrorNumber::kDiskMediaError);
    FakeProcesses processes(disk);
    Drives drives(faulty, {});
    StderrProgress progress(stderr, false, "saved.log", [] { return 0; });
    UnattendedOptions options = Options("11-30-87");
    options.directory = directory;
    const UnattendedResult result = RunUnattended(options, drives, processes, progress, {});
    EXPECT_EQ(result.status, ExitStatus::kFailure);
    EXPECT_EQ(result.message, "logsnip: cannot sync folder '" +
                                  (directory.empty() ? "." : directory) +
                                  "': Input/output error (error 72)\n");
    EXPECT_EQ(disk.FileNames("."), (std::vector<std::string>{"callers"}));
  }
}

// ---------------------------------------------------------------------------
// What runs that died left.

// The runs that died below have the process number 99999; under the
// folder's lock whatever they left is from a run that is over.

TEST_F(UnattendedRunTest, TemporaryFilesOfRunsThatDiedAreRemovedAndOnlyThose) {
  disk_.AddFile("callers", Join(ReplaceLog()));
  disk_.SetFileOwner("callers", 65534, 65534, 0640);
  disk_.AddFile("sub/kept", "a file of someone else's");
  // The run's own user's and the log owner's ordinary files of one link.
  const std::vector<std::string> gone = {".logsnip-99999-1.tmp", ".logsnip-99999-2.tmp"};
  for (const std::string& name : gone) disk_.AddFile(name, "junk");
  disk_.SetFileOwner(gone[1], 65534, 65534, 0640);
  // Another user's, a second name of a file elsewhere, and names that are
  // no temporary name of the job.
  const std::vector<std::string> kept = {".logsnip-99998-1.tmp", ".logsnip-99997-1.tmp",
                                         ".logsnip-x-1.tmp", ".logsnip-99999-1.tmpx"};
  for (const std::string& name : kept) {
    if (name != kept[1]) disk_.AddFile(name, "other");
  }
  disk_.SetFileOwner(kept[0], 1234, 1234, 0600);
  ASSERT_TRUE(disk_.AddLink("sub/kept", kept[1]));
  const UnattendedResult result = Run(Options("11-30-87"));
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(result.message, "");
  std::vector<std::string> names = kept;
  names.insert(names.end(), {"callers", "callers.new", "saved.log"});
  std::sort(names.begin(), names.end());
  EXPECT_EQ(disk_.FileNames("."), names);
  EXPECT_EQ(disk_.FileBytes("sub/kept"), Join({"a file of someone else's"}));
}

// What a replace of ReplaceLog() with `options` leaves when it stops just
// before the `nth` call of kind `call`, as a crash there would: the disk
// as it is at that moment. `set_up`, when given, sets the other hooks of
// the run first (a logger writing on).
MemDisk::Image StoppedReplace(const UnattendedOptions& options, DiskCall call, int nth,
                              const std::function<void(MemDisk&, FaultyDisk&)>& set_up = {}) {
  MemDisk disk;
  disk.AddFile("callers", Join(ReplaceLog()));
  FaultyDisk faulty(disk);
  if (set_up) set_up(disk, faulty);
  std::optional<MemDisk::Image> image;
  faulty.BeforeCall(call, nth, [&] { image = disk.TakeImage(); });
  FakeProcesses processes(disk);
  Drives drives(faulty, {});
  StderrProgress progress(stderr, false, options.saved, [] { return 0; });
  UnattendedOptions waiting = options;
  waiting.wait = std::chrono::seconds(30);
  RunUnattended(waiting, drives, processes, progress, {});
  EXPECT_TRUE(image.has_value()) << CallName(call) << " " << nth << " was never made";
  return image.value_or(MemDisk::Image{});
}

// The same command again over what a stopped run left.
UnattendedResult RunAgain(MemDisk& disk, const UnattendedOptions& options) {
  FakeProcesses processes(disk);
  Drives drives(disk, {});
  StderrProgress progress(stderr, false, options.saved, [] { return 0; });
  UnattendedOptions waiting = options;
  waiting.wait = std::chrono::seconds(30);
  return RunUnattended(waiting, drives, processes, progress, {});
}

const std::string kRolledBack =
    "logsnip: undid the unfinished replace of an earlier run (--date 11-30-87 --saved "
    "saved.log), which never changed callers\n";

// A run that stopped before its exchange took effect never changed
// callers: the next run undoes what it made (its journal, its saved file,
// its new log under its name of the job's own), says so, and does its own
// job, on callers as it is now (a record that the logger wrote to it
// since, when the stop undid the exchange, included).
TEST_F(UnattendedRunTest, AnOldCallersThatIsCallersStillOnlyLosesItsName) {
  struct Case {
    const char* what;
    DiskCall call;
    int nth;
    bool logger;  // a record reaches callers after the stop
  };
  for (const Case& c :
       {Case{"the journal named", DiskCall::kLinkInFolder, 2, false},
        Case{"the saved file named", DiskCall::kLinkInFolder, 3, false},
        Case{"the new log named", DiskCall::kTakeWriteLease, 2, false},
        Case{"the exchange's entry written", DiskCall::kExchangeInFolder, 1, false},
        Case{"the exchange undone by a crash", DiskCall::kExchangeInFolder, 1, true}}) {
    SCOPED_TRACE(c.what);
    const UnattendedOptions options = Options("11-30-87", false, true);
    MemDisk disk(StoppedReplace(options, c.call, c.nth));
    ASSERT_TRUE(disk.HasFile(".logsnip-journal"));
    if (c.logger) {
      ASSERT_TRUE(disk.AppendToFile("callers", Join({kLate1})));
    }
    const UnattendedResult result = RunAgain(disk, options);
    ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
    EXPECT_EQ(result.message, kRolledBack);
    std::vector<std::string> fresh = {ReplaceLog()[2], ReplaceLog()[3]};
    if (c.logger) fresh.push_back(kLate1);
    // Callers' line counts its records as a split counts callers.new's,
    // and the bytes of its whole blocks.
    EXPECT_EQ(result.report,
              "saved.log: 2 records, 128 bytes\n" +
                  FileLine("callers", static_cast<int>(fresh.size()), OutputFile(fresh).size()));
    EXPECT_EQ(disk.FileBytes("saved.log"), OutputFile({ReplaceLog()[0], ReplaceLog()[1]}));
    EXPECT_EQ(disk.FileBytes("callers"), OutputFile(fresh));
    EXPECT_EQ(disk.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
  }
}

// A run that stopped after its exchange had changed callers: the same
// command finishes its job (the late records that reached the old callers
// are moved, once, before those that the logger wrote to the new callers
// since) and that is all it does.
TEST_F(UnattendedRunTest, AReplaceThatARunLeftUnfinishedIsFinished) {
  const UnattendedOptions options = Options("11-30-87", false, true);
  // Stopped once the old callers, under its name of round 1, got late
  // records.
  MemDisk disk(
      StoppedReplace(options, DiskCall::kTakeWriteLease, 4, [](MemDisk& at, FaultyDisk& faulty) {
        faulty.BeforeCall(DiskCall::kTakeWriteLease, 4, [&at] {
          ASSERT_TRUE(at.AppendToFile(RoundName(at, 1), Join({kLate1, BlankFiller()})));
        });
      }));
  ASSERT_TRUE(disk.AppendToFile("callers", Join({kLate2})));
  const UnattendedResult result = RunAgain(disk, options);
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(result.report, EarlierReplaceLine(2));
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(disk.FileBytes("callers"),
            (Appended({ReplaceLog()[2], ReplaceLog()[3]}, {kLate1, BlankFiller(), kLate2})));
  EXPECT_EQ(disk.FileBytes("saved.log"), OutputFile({ReplaceLog()[0], ReplaceLog()[1]}));
  EXPECT_EQ(disk.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
}

// A run that stopped while it moved late records, before the exchange of
// its second round, just after it, or once the drained file lost its
// name: the next run moves them once, wherever the stop came.
TEST_F(UnattendedRunTest, LateRecordsThatARunBeganToAddAreAddedOnce) {
  struct Case {
    const char* what;
    DiskCall call;
    int nth;
  };
  for (const Case& c : {Case{"before the second exchange", DiskCall::kExchangeInFolder, 2},
                        Case{"after the second exchange", DiskCall::kRemoveFromFolder, 1},
                        Case{"the drained file's name gone", DiskCall::kTakeWriteLease, 7}}) {
    SCOPED_TRACE(c.what);
    const UnattendedOptions options = Options("11-30-87", false, true);
    MemDisk disk(StoppedReplace(options, c.call, c.nth, [](MemDisk& at, FaultyDisk& faulty) {
      // The late record reaches the old callers after the first exchange.
      faulty.BeforeCall(DiskCall::kTakeWriteLease, 4,
                        [&at] { ASSERT_TRUE(at.AppendToFile(RoundName(at, 1), Join({kLate1}))); });
    }));
    ASSERT_TRUE(disk.HasFile(".logsnip-journal"));
    const UnattendedResult result = RunAgain(disk, options);
    ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
    EXPECT_EQ(disk.FileBytes("callers"), Appended({ReplaceLog()[2], ReplaceLog()[3]}, {kLate1}))
        << Text(disk.FileBytes("callers"));
    EXPECT_EQ(disk.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
  }
}

// Outputs of exactly their names that a run which died left count as made
// when they are byte for byte what this run makes: the run goes on from
// there, and its report (a dry run's too) says which outputs were there
// already rather than written. Any other file of that name is a file that
// exists. A replace never looks at callers.new, which it leaves as it is.
struct RerunCase {
  const char* what;
  bool replace;
  std::map<std::string, Bytes> left;
  ExitStatus status;
  std::vector<std::string> files;
  std::string report = "";  // when done
  // When done: the tally lines of a dry run in the same state.
  std::string dry_tallies = "";
};

void PrintTo(const RerunCase& c, std::ostream* out) {
  *out << c.what;
}

class RerunTest : public UnattendedRunTest, public ::testing::WithParamInterface<RerunCase> {};

TEST_P(RerunTest, GoesOnFromOutputsThatARunLeft) {
  const RerunCase& c = GetParam();
  disk_.AddFile("callers", Join(ReplaceLog()));
  for (const auto& [name, bytes] : c.left) disk_.AddFile(name, bytes);
  if (c.status == ExitStatus::kDone) {
    UnattendedOptions options = Options("11-30-87", false, c.replace);
    options.dry_run = true;
    const UnattendedResult dry = Run(options);
    ASSERT_EQ(dry.status, ExitStatus::kDone) << dry.message;
    EXPECT_NE(dry.report.find(c.dry_tallies + "dry run: nothing created\n"), std::string::npos)
        << dry.report;
  }
  const UnattendedResult result = Run(Options("11-30-87", false, c.replace));
  EXPECT_EQ(result.status, c.status) << result.message;
  EXPECT_EQ(disk_.FileNames("."), c.files);
  if (c.status != ExitStatus::kDone) {
    EXPECT_EQ(result.message,
              "logsnip: cannot create 'saved.log': File exists; logsnip writes over no file: "
              "move it away, or give --saved another name (error 58)\n");
    return;
  }
  EXPECT_EQ(result.report, c.report);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(disk_.FileBytes("saved.log"), OutputFile({ReplaceLog()[0], ReplaceLog()[1]}));
  EXPECT_EQ(disk_.FileBytes(c.replace ? "callers" : "callers.new"),
            OutputFile({ReplaceLog()[2], ReplaceLog()[3]}));
  if (c.replace && c.left.contains("callers.new")) {
    EXPECT_EQ(disk_.FileBytes("callers.new"), c.left.at("callers.new"));
  }
}

const Bytes kSavedMade = OutputFile({ReplaceLog()[0], ReplaceLog()[1]});
const Bytes kNewMade = OutputFile({ReplaceLog()[2], ReplaceLog()[3]});
const std::string kSavedWritten = "saved.log: 2 records, 128 bytes\n";
const std::string kSavedThere = "saved.log: there already, 2 records, 128 bytes\n";
const std::string kNewWritten = "callers.new: 2 records, 128 bytes\n";
const std::string kNewThere = "callers.new: there already, 2 records, 128 bytes\n";
const std::string kCallersWritten = "callers: 2 records, 128 bytes\n";
const std::string kSavedTally =
    "saved.log: 2 records kept, 0 filler and 0 triple-zero records dropped, 128 bytes\n";
const std::string kSavedThereTally =
    "saved.log: there already, 2 records kept, 0 filler and 0 triple-zero records dropped, 128 "
    "bytes\n";
const std::string kNewTally =
    "callers.new: 2 records kept, 0 filler and 0 triple-zero records dropped, 128 bytes\n";
// A replace's dry run labels the new log as what it will be.
const std::string kCallersTally =
    "callers: 2 records kept, 0 filler and 0 triple-zero records dropped, 128 bytes\n";
const std::string kNewThereTally =
    "callers.new: there already, 2 records kept, 0 filler and 0 triple-zero records dropped, 128 "
    "bytes\n";

INSTANTIATE_TEST_SUITE_P(Left, RerunTest,
                         ::testing::Values(RerunCase{"TheSavedFile",
                                                     false,
                                                     {{"saved.log", kSavedMade}},
                                                     ExitStatus::kDone,
                                                     {"callers", "callers.new", "saved.log"},
                                                     kSavedThere + kNewWritten,
                                                     kSavedThereTally + kNewTally},
                                           RerunCase{"BothOutputs",
                                                     false,
                                                     {{"saved.log", kSavedMade},
                                                      {"callers.new", kNewMade}},
                                                     ExitStatus::kDone,
                                                     {"callers", "callers.new", "saved.log"},
                                                     kSavedThere + kNewThere,
                                                     kSavedThereTally + kNewThereTally},
                                           // A plain split's callers.new stops no
                                           // replace, of the same bytes or others.
                                           RerunCase{"APlainSplitsNewLogBeforeAReplace",
                                                     true,
                                                     {{"callers.new", kNewMade}},
                                                     ExitStatus::kDone,
                                                     {"callers", "callers.new", "saved.log"},
                                                     kSavedWritten + kCallersWritten,
                                                     kSavedTally + kCallersTally},
                                           RerunCase{"AnOtherNewLogBeforeAReplace",
                                                     true,
                                                     {{"callers.new", Bytes(128, 'x')}},
                                                     ExitStatus::kDone,
                                                     {"callers", "callers.new", "saved.log"},
                                                     kSavedWritten + kCallersWritten,
                                                     kSavedTally + kCallersTally},
                                           // With --replace only a journal says what
                                           // an earlier run made.
                                           RerunCase{"TheSavedFileBeforeTheReplace",
                                                     true,
                                                     {{"saved.log", kSavedMade}},
                                                     ExitStatus::kExists,
                                                     {"callers", "saved.log"}},
                                           RerunCase{"ASavedFileOfOtherBytes",
                                                     false,
                                                     {{"saved.log", Bytes(128, 'x')}},
                                                     ExitStatus::kExists,
                                                     {"callers", "saved.log"}},
                                           RerunCase{"APartOfTheSavedFile",
                                                     true,
                                                     {{"saved.log", Join({ReplaceLog()[0]})}},
                                                     ExitStatus::kExists,
                                                     {"callers", "saved.log"}}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

// A saved file of more than one piece of comparison (1 MiB) counts as
// there already only when every piece matches: a file that differs only in
// its last record, past the first piece, is a file that exists.
TEST_F(UnattendedRunTest, ALeftSavedFileOfManyPiecesMustMatchInEveryPiece) {
  std::vector<std::string> log;
  for (int i = 0; i < 20000; ++i) log.push_back(Call("11-30-87", "A" + std::to_string(i)));
  log.push_back(Call("12-01-87", "C"));
  const Bytes saved = OutputFile({log.begin(), log.end() - 1});
  ASSERT_GT(saved.size(), std::size_t{1} << 20);
  Bytes changed = saved;
  changed[changed.size() - 70] ^= 1;  // in the last record
  for (const auto& [left, there] : {std::pair{saved, true}, std::pair{changed, false}}) {
    MemDisk disk;
    disk.AddFile("callers", Join(log));
    disk.AddFile("saved.log", left);
    const UnattendedResult result = RunAgain(disk, Options("11-30-87", false, false));
    if (there) {
      EXPECT_EQ(result.status, ExitStatus::kDone) << result.message;
      EXPECT_EQ(result.report.rfind("saved.log: there already, 20000 records", 0), 0u)
          << result.report;
    } else {
      EXPECT_EQ(result.status, ExitStatus::kExists) << result.message;
    }
    EXPECT_EQ(disk.FileBytes("saved.log"), left);
  }
}

// A disk that gives a name by a link and cannot remove the old one: both
// names stay, as after a failed unlink in the link-and-unlink publish.
class OldNameStaysDisk final : public DiskWrapper {
 public:
  explicit OldNameStaysDisk(MemDisk& disk) : DiskWrapper(disk), disk_(disk) {}
  SystemFailure PublishInFolder(FileHandle folder, const std::string& from, const std::string& to,
                                bool* from_left) override {
    SystemFailure error = DiskWrapper::PublishInFolder(folder, from, to, from_left);
    if (error == ErrorNumber::kNone) *from_left = disk_.AddLink(to, from);
    return error;
  }

 private:
  MemDisk& disk_;
};

TEST(UnattendedDoubtTest, AnOldNameThatStaysAfterTheNameIsGivenIsNoFailure) {
  MemDisk disk;
  disk.SetUnnamedFilesSupported(false);
  disk.AddFile("callers", Join(ReplaceLog()));
  OldNameStaysDisk staying(disk);
  FakeProcesses processes(disk);
  Drives drives(staying, {});
  StderrProgress progress(stderr, false, "saved.log", [] { return 0; });
  const UnattendedResult result =
      RunUnattended(Options("11-30-87"), drives, processes, progress, {});
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(disk.FileNames("."), (std::vector<std::string>{"callers", "callers.new", "saved.log"}));
  EXPECT_EQ(disk.FileBytes("saved.log"), OutputFile({ReplaceLog()[0], ReplaceLog()[1]}));
}

// A dry run checks what a run checks before it writes, and ends as the run
// would, with its message and status, then a line that it was a dry run;
// it changes nothing.
struct DryRunCase {
  const char* what;
  bool replace;
  void (*set_up)(MemDisk& disk, FakeProcesses& processes);
};

void PrintTo(const DryRunCase& c, std::ostream* out) {
  *out << c.what;
}

// It does not build on UnattendedRunTest, because one test needs two disks in the same starting
// state, one for the real run and one for the dry run.
class DryRunTest : public ::testing::TestWithParam<DryRunCase> {};

TEST_P(DryRunTest, EndsAsARunWouldAndChangesNothing) {
  const DryRunCase& c = GetParam();
  UnattendedResult results[2];
  for (bool dry : {false, true}) {
    MemDisk disk;
    disk.AddFile("callers", Join(ReplaceLog()));
    FakeProcesses processes(disk);
    c.set_up(disk, processes);
    const std::vector<std::string> names = disk.FileNames(".");
    Drives drives(disk, {});
    StderrProgress progress(stderr, false, "saved.log", [] { return 0; });
    UnattendedOptions options = Options("11-30-87", false, c.replace);
    options.dry_run = dry;
    results[dry ? 1 : 0] = RunUnattended(options, drives, processes, progress, {});
    if (dry) {
      EXPECT_EQ(disk.FileNames("."), names);
      EXPECT_EQ(disk.FileBytes("callers"), Join(ReplaceLog()));
    }
  }
  const UnattendedResult& run = results[0];
  const UnattendedResult& dry = results[1];
  EXPECT_NE(run.status, ExitStatus::kDone);
  EXPECT_EQ(dry.status, run.status);
  EXPECT_EQ(dry.report, "");
  EXPECT_EQ(dry.message,
            run.message + "logsnip: dry run: a run would stop there; nothing was created\n");
}

INSTANTIATE_TEST_SUITE_P(
    Checks, DryRunTest,
    ::testing::Values(DryRunCase{"AFolderThatRefusesNewFiles", false,
                                 [](MemDisk& disk, FakeProcesses& /*processes*/) {
                                   disk.SetWriteProtected(".", true);
                                 }},
                      DryRunCase{"ASavedFileOfOtherBytes", false,
                                 [](MemDisk& disk, FakeProcesses& /*processes*/) {
                                   disk.AddFile("saved.log", "an old log");
                                 }},
                      DryRunCase{"ANewCallersOfOtherBytes", false,
                                 [](MemDisk& disk, FakeProcesses& /*processes*/) {
                                   disk.AddFile("callers.new", "an old log");
                                 }},
                      DryRunCase{"ASavedNameInAnotherLetterCase", false,
                                 [](MemDisk& disk, FakeProcesses& /*processes*/) {
                                   disk.AddFile("SAVED.LOG", "an old log");
                                 }},
                      DryRunCase{"AWriterHoldingCallers", true,
                                 [](MemDisk& disk, FakeProcesses& processes) {
                                   ASSERT_TRUE(disk.OpenWriter("callers"));
                                   processes.SetHolders("callers", {{4242, "logger"}});
                                 }},
                      DryRunCase{"ALogOfAnotherOwner", true,
                                 [](MemDisk& disk, FakeProcesses& processes) {
                                   disk.SetFileOwner("callers", 1000, 1000, 0600);
                                   disk.SetIdentity({2000, 2000, {}, false});
                                   processes.SetIdentity({2000, 2000, {}, false});
                                 }}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(UnattendedRunTest, WhereNoUnnamedFilesCanBeMadeTheOutputsHaveTemporaryNamesAtFirst) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "with --replace" : "a split");
    MemDisk disk;
    disk.SetUnnamedFilesSupported(false);
    disk.AddFile("callers", Join(ReplaceLog()));
    FakeProcesses processes(disk);
    Drives drives(disk, {});
    StderrProgress progress(stderr, false, "saved.log", [] { return 0; });
    const UnattendedResult result =
        RunUnattended(Options("11-30-87", false, replace), drives, processes, progress, {});
    ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
    EXPECT_FALSE(disk.CallsOf(DiskCall::kCreateInFolder).empty());
    const std::vector<std::string> names =
        replace ? std::vector<std::string>{"callers", "saved.log"}
                : std::vector<std::string>{"callers", "callers.new", "saved.log"};
    EXPECT_EQ(disk.FileNames("."), names);
  }
}

}  // namespace
}  // namespace logsnip

namespace logsnip {
namespace {

// A saved name that names callers itself, in any letter case or through a
// drive whose folder is the log's, is refused before anything is read or
// made, as a saved name of callers.new is: with --replace, without it, and
// in a dry run.
struct CallersAsSavedCase {
  const char* what;
  std::string saved;
  bool replace;
  bool dry_run;
};

void PrintTo(const CallersAsSavedCase& c, std::ostream* out) {
  *out << c.what;
}

class CallersAsSavedTest : public ::testing::TestWithParam<CallersAsSavedCase> {};

TEST_P(CallersAsSavedTest, IsRefusedAndCallersStaysAsItIs) {
  const CallersAsSavedCase& c = GetParam();
  MemDisk disk;
  const std::vector<std::string> log = ReplaceLog();
  disk.AddFile("callers", Join(log));
  DriveDirectories directories;
  directories[1] = "./";  // drive A: is the log's folder under another path
  Drives drives(disk, directories);
  UnattendedOptions options = Options("11-30-87", false, c.replace);
  EXPECT_TRUE(CheckSplit(options.date, false, c.saved, &options));
  options.dry_run = c.dry_run;
  StderrProgress progress(stderr, false, options.saved, [] { return 0; });
  FakeProcesses processes(disk);
  const UnattendedResult result =
      RunUnattended(options, drives, processes, progress, std::chrono::milliseconds(0));
  EXPECT_EQ(result.status, ExitStatus::kExists);
  EXPECT_EQ(result.report, "");
  EXPECT_EQ(
      result.message,
      "logsnip: " + c.saved + ": is the name of the CALLERS file\n" +
          (c.dry_run ? "logsnip: dry run: a run would stop there; nothing was created\n" : ""));
  EXPECT_EQ(disk.FileNames("."), std::vector<std::string>{"callers"});
  EXPECT_EQ(disk.FileBytes("callers"), Join(log));
  EXPECT_TRUE(disk.CallsOf(DiskCall::kOpenInFolder).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, CallersAsSavedTest,
    ::testing::Values(CallersAsSavedCase{"Callers", "callers", false, false},
                      CallersAsSavedCase{"CallersReplace", "callers", true, false},
                      CallersAsSavedCase{"CallersDryRun", "callers", false, true},
                      CallersAsSavedCase{"MixedCaseReplace", "Callers", true, false},
                      CallersAsSavedCase{"UpperCaseDryRunReplace", "CALLERS", true, true},
                      CallersAsSavedCase{"ThroughADriveOfTheLogsFolder", "a:callers", true, false},
                      CallersAsSavedCase{"ThroughADriveInUpperCase", "A:CALLERS", false, false}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace logsnip

namespace logsnip {
namespace {

// Where the file system makes no unnamed files and the output made under
// a temporary name cannot be measured, examined or given its owner, the
// job fails and nothing of it stays in the folder.
TEST_F(UnattendedRunTest, AnOutputThatFailsOnceItHasATemporaryNameLeavesNothing) {
  struct Case {
    const char* what;
    std::vector<DiskCall> failing;  // from just after the first creation on
    const char* doing;              // what the message says was being done
  };
  for (const Case& c :
       {Case{"Size", {DiskCall::kSize}, "create"},
        Case{"SizeAndExamineOpen", {DiskCall::kSize, DiskCall::kExamineOpen}, "create"},
        Case{"Ownership", {DiskCall::kSetOwnership}, "set owner and permissions of"},
        Case{"OwnershipAndExamineOpen",
             {DiskCall::kSetOwnership, DiskCall::kExamineOpen},
             "set owner and permissions of"}}) {
    SCOPED_TRACE(c.what);
    MemDisk disk;
    disk.SetUnnamedFilesSupported(false);
    disk.AddFile("callers", Join(ReplaceLog()));
    FaultyDisk faulty(disk);
    faulty.BeforeCall(DiskCall::kCreateInFolder, 1, [&] {
      for (DiskCall call : c.failing) {
        faulty.FailAt(call, faulty.CallCount(call) + 1, ErrorNumber::kDiskMediaError, true);
      }
    });
    Drives drives(faulty, {});
    StderrProgress progress(stderr, false, "saved.log", [] { return 0; });
    FakeProcesses processes(disk);
    const UnattendedResult result =
        RunUnattended(Options("11-30-87"), drives, processes, progress, {});
    EXPECT_EQ(result.status, ExitStatus::kFailure);
    EXPECT_EQ(result.message, "logsnip: cannot " + std::string(c.doing) +
                                  " 'saved.log': Input/output error (error 72)\n");
    EXPECT_EQ(disk.FileNames("."), std::vector<std::string>{"callers"});
    EXPECT_EQ(disk.OpenHandleCount(), 0);
  }
}

// A name that was to be given and failed, where the look at whether it
// took effect all the same fails too: the failure of the name is the one
// reported, not that of the look.
TEST_F(UnattendedRunTest, TheFailureOfANameIsReportedWhateverTheLookAfterItMeets) {
  struct Case {
    const char* what;
    bool unnamed;  // outputs without names, else under temporary ones
    bool replace;
    DiskCall naming;
    int nth;
    const char* about;
  };
  for (const Case& c : {
           Case{"LinkOfTheSaved", true, false, DiskCall::kLinkInFolder, 1, "saved.log"},
           Case{"LinkOfTheNew", true, false, DiskCall::kLinkInFolder, 2, "callers.new"},
           Case{"PublishOfTheSaved", false, false, DiskCall::kPublishInFolder, 1, "saved.log"},
           Case{"PublishOfTheNew", false, false, DiskCall::kPublishInFolder, 2, "callers.new"},
           Case{"TheJournal", true, true, DiskCall::kLinkInFolder, 1, ".logsnip-journal"},
           Case{"TheJournalUnderATemporaryName", false, true, DiskCall::kPublishInFolder, 1,
                ".logsnip-journal"},
           Case{"TheSavedBeforeTheExchange", true, true, DiskCall::kLinkInFolder, 2, "saved.log"},
           Case{"TheNewLogsNameForTheExchange", true, true, DiskCall::kLinkInFolder, 3,
                "callers.new"},
           Case{"TheNewLogsTemporaryNameForTheExchange", false, true, DiskCall::kPublishInFolder, 3,
                "callers.new"},
       }) {
    SCOPED_TRACE(c.what);
    MemDisk disk;
    disk.SetUnnamedFilesSupported(c.unnamed);
    disk.AddFile("callers", Join(ReplaceLog()));
    FaultyDisk faulty(disk);
    faulty.FailAt(c.naming, c.nth, ErrorNumber::kDiskMediaError);
    faulty.BeforeCall(c.naming, c.nth, [&] {
      faulty.FailAt(DiskCall::kExamine, faulty.CallCount(DiskCall::kExamine) + 1,
                    ErrorNumber::kDiskWriteProtect, true);
    });
    Drives drives(faulty, {});
    StderrProgress progress(stderr, false, "saved.log", [] { return 0; });
    FakeProcesses processes(disk);
    const UnattendedResult result =
        RunUnattended(Options("11-30-87", false, c.replace), drives, processes, progress, {});
    EXPECT_EQ(result.status, ExitStatus::kFailure);
    EXPECT_TRUE(result.message.starts_with("logsnip: cannot name '")) << result.message;
    EXPECT_TRUE(
        result.message.ends_with("'" + std::string(c.about) + "': Input/output error (error 72)\n"))
        << result.message;
  }
}

// ---------------------------------------------------------------------------
// A log of any size

// A log of `count` records with every kind of record, and triple-zero
// records before calls, fillers and activity, also where the pieces in
// which the log is read end; the calls of the first nine tenths are of
// 11-30-87, the rest of 12-01-87.
std::vector<std::string> BigLog(int count) {
  std::vector<std::string> log;
  log.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* date = i < count / 10 * 9 ? "11-30-87" : "12-01-87";
    switch (i % 10) {
      case 0: log.push_back(Call(date, "CALLER " + std::to_string(i))); break;
      case 2: log.push_back(TripleZero()); break;  // before a filler or a call
      case 3: log.push_back(i % 20 == 3 ? BlankFiller() : Call(date)); break;
      case 6: log.push_back(TripleZero()); break;  // before activity
      case 8: log.push_back(i % 20 == 8 ? ZeroFiller() : Call(date)); break;
      default: log.push_back(Activity(i % 50)); break;
    }
  }
  // Triple-zero records where a piece of 16384 records ends.
  for (int at : {16383, 32767, 32768}) {
    if (at + 1 < count) {
      log[static_cast<std::size_t>(at)] = TripleZero();
      log[static_cast<std::size_t>(at) + 1] = Call("11-30-87", "AT THE END OF A PIECE");
    }
  }
  log.back() = TripleZero();  // with no record after it
  return log;
}

// The split by the rule, record by record: what each output keeps, and
// the counts of each, as the dry run tells them.
struct ReferenceSplit {
  std::vector<std::string> saved;
  std::vector<std::string> fresh;
  std::string saved_tally;
  std::string new_tally;
};

ReferenceSplit SplitByTheRule(const std::vector<std::string>& log, std::size_t cut) {
  ReferenceSplit split;
  for (int part = 0; part < 2; ++part) {
    std::vector<std::string>& kept = part == 0 ? split.saved : split.fresh;
    long long fillers = 0;
    long long triple_zeros = 0;
    for (std::size_t i = part == 0 ? 0 : cut; i < (part == 0 ? cut : log.size()); ++i) {
      const std::string& record = log[i];
      if (record == BlankFiller() || record == ZeroFiller()) {
        ++fillers;
      } else if (record.find("0  0  0") != std::string::npos &&
                 (i + 1 == log.size() || log[i + 1].find(" on at ") == std::string::npos)) {
        ++triple_zeros;
      } else {
        kept.push_back(record);
      }
    }
    const std::uint64_t bytes = (kept.size() + 1) / 2 * 128;
    (part == 0 ? split.saved_tally : split.new_tally) =
        std::to_string(kept.size()) + " records kept, " + std::to_string(fillers) + " filler and " +
        std::to_string(triple_zeros) + " triple-zero records dropped, " + std::to_string(bytes) +
        " bytes\n";
  }
  return split;
}

// The highest record (from 1) holding `date`.
std::size_t LastOf(const std::vector<std::string>& log, const std::string& date) {
  for (std::size_t i = log.size(); i > 0; --i) {
    if (log[i - 1].find(" on at " + date) != std::string::npos) return i;
  }
  return 0;
}

TEST_F(UnattendedRunTest, ALogOfMoreRecordsThanARecordNumberReachesIsSplitByTheSameRule) {
  const std::vector<std::string> log = BigLog(50'000);
  const std::size_t cut = LastOf(log, "11-30-87");
  const ReferenceSplit expected = SplitByTheRule(log, cut);
  // The saved file alone holds more records than a record number reaches,
  // and more bytes than one write of an output takes.
  ASSERT_GT(expected.saved.size(), 32768u);
  disk_.AddFile("callers", Join(log));

  UnattendedOptions dry = Options("11-30-87");
  dry.dry_run = true;
  const UnattendedResult decided = Run(dry);
  ASSERT_EQ(decided.status, ExitStatus::kDone) << decided.message;
  EXPECT_EQ(decided.report,
            "callers: 50000 records, 3200000 bytes\ncut record " + std::to_string(cut) + ": \"" +
                log[cut - 1] + "\"\nsaved.log: " + expected.saved_tally +
                "callers.new: " + expected.new_tally + "dry run: nothing created\n");

  const UnattendedResult result = Run(Options("11-30-87"));
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  const Bytes saved = OutputFile(expected.saved);
  const Bytes fresh = OutputFile(expected.fresh);
  EXPECT_EQ(disk_.FileBytes("saved.log"), saved);
  EXPECT_EQ(disk_.FileBytes("callers.new"), fresh);
  EXPECT_EQ(result.report, "saved.log: " + std::to_string(expected.saved.size()) + " records, " +
                               std::to_string(saved.size()) +
                               " bytes\ncallers.new: " + std::to_string(expected.fresh.size()) +
                               " records, " + std::to_string(fresh.size()) + " bytes\n");
  EXPECT_EQ(disk_.FileBytes("callers"), Join(log));
}

TEST_F(UnattendedRunTest, AReplaceOfALogOfAnySizeJudgesItsLastTripleZeroRecordAgain) {
  std::vector<std::string> log = BigLog(50'000);
  const std::size_t cut = LastOf(log, "11-30-87");
  disk_.AddFile("callers", Join(log));
  const std::string late = Call("12-01-87", "LATE ONE");
  faulty_.BeforeCall(DiskCall::kCreateUnnamed, 2,
                     [this, &late] { ASSERT_TRUE(disk_.AppendToFile("callers", Join({late}))); });
  UnattendedOptions options = Options("11-30-87", false, true);
  options.wait = std::chrono::seconds(30);
  const UnattendedResult result = Run(options);
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  log.push_back(late);  // the triple-zero record before it is kept now
  const ReferenceSplit expected = SplitByTheRule(log, cut);
  EXPECT_EQ(disk_.FileBytes("saved.log"), OutputFile(expected.saved));
  EXPECT_EQ(disk_.FileBytes("callers"), OutputFile(expected.fresh));
  EXPECT_EQ(disk_.FileNames("."), (std::vector<std::string>{"callers", "saved.log"}));
}

}  // namespace
}  // namespace logsnip
