// SPDX-License-Identifier: MIT
// What a run does with what earlier runs left, over the in-memory disk: a
// replace stopped after its exchange is predicted by a dry run and then
// finished, before the run's own job where that is another; a run without
// --replace refuses to touch an unfinished replace; files of an earlier
// version of logsnip are noted and left; journals that do not check are
// moved aside and nothing else is touched; a second run while one works
// waits for its lock; and a file system without an exchange refuses the
// replace as a plain split leaves the outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command_line/job_report.h"
#include "command_line/unattended_run.h"
#include "log/drives.h"
#include "support/callers_log.h"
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

// The log of every test: two calls up to 11-30-87, then an activity
// record and a call of 12-01-87.
std::vector<std::string> Log() {
  return {Call("11-29-87", "A"), Call("11-30-87", "B"), Activity(), Call("12-01-87", "C")};
}

const std::string kLate1 = Call("12-01-87", "LATE ONE");
const std::string kLate2 = Call("12-02-87", "LATE TWO");

// The job of the earlier run that the tests stop: --date 11-30-87 --saved
// saved.log --replace.
UnattendedOptions EarlierJob() {
  UnattendedOptions options;
  EXPECT_TRUE(CheckSplit("11-30-87", false, "saved.log", &options));
  options.replace = true;
  options.wait = std::chrono::seconds(30);  // nothing here waits
  return options;
}

// Another job: --on-or-before DATE --saved SAVED, with --replace where
// `replace`.
UnattendedOptions OtherJob(std::string date, std::string saved, bool replace) {
  UnattendedOptions options = EarlierJob();
  EXPECT_TRUE(CheckSplit(date, true, saved, &options));
  options.replace = replace;
  return options;
}

UnattendedOptions DryRunOf(UnattendedOptions options) {
  options.dry_run = true;
  return options;
}

// The run of `options` over `disk`, which is `mem` or a disk over it.
UnattendedResult RunOver(Disk& disk, const MemDisk& mem, const UnattendedOptions& options) {
  FakeProcesses processes(mem);
  Drives drives(disk, {});
  StderrProgress progress(stderr, false, options.saved, [] { return 0; });
  return RunUnattended(options, drives, processes, progress, {});
}

UnattendedResult RunOver(MemDisk& disk, const UnattendedOptions& options) {
  return RunOver(disk, disk, options);
}

// Every file of every folder of the disk ("sub/name" for a folder but
// "."), with its bytes.
using Listing = std::map<std::string, Bytes>;

Listing ListingOf(const MemDisk& disk) {
  const MemDisk::Image image = disk.TakeImage();
  Listing listing;
  for (const auto& [dir, names] : image.names) {
    for (const auto& [name, inode] : names) {
      listing[dir == "." ? name : dir + "/" + name] = image.files.at(inode).bytes;
    }
  }
  return listing;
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

// Where a stopped run stops: just before the `nth` call of kind `call`,
// the late records `late` reaching the old callers (under its name of
// round 1) once it was exchanged, just before the lease of its drain.
struct Stop {
  const char* what;
  DiskCall call;
  int nth;
  std::vector<std::string> late;
};

// What `options` leave of a folder of Log() when the run stops at
// `stop`, as a crash there would: the disk as it is at that moment.
// `before`, when given, acts on the fresh disk first.
MemDisk::Image StoppedRun(const UnattendedOptions& options, const Stop& stop,
                          const std::function<void(MemDisk&)>& before = {}) {
  MemDisk disk;
  if (before) before(disk);
  disk.AddFile("callers", Join(Log()));
  FaultyDisk faulty(disk);
  if (!stop.late.empty()) {
    faulty.BeforeCall(DiskCall::kTakeWriteLease, 4,
                      [&] { ASSERT_TRUE(disk.AppendToFile(RoundName(disk, 1), Join(stop.late))); });
  }
  std::optional<MemDisk::Image> image;
  faulty.BeforeCall(stop.call, stop.nth, [&] { image = disk.TakeImage(); });
  RunOver(faulty, disk, options);
  EXPECT_TRUE(image.has_value()) << CallName(stop.call) << " " << stop.nth << " was never made";
  return image.value_or(MemDisk::Image{});
}

// Stops of EarlierJob() before its exchange took effect.
const Stop kJournalAndSavedNamed{"the saved file named", DiskCall::kLinkInFolder, 3, {}};
const Stop kExchangeJournaled{"the exchange's entry written", DiskCall::kExchangeInFolder, 1, {}};
// Stops after it, with callers the new log.
const Stop kExchanged{"exchanged, nothing late", DiskCall::kTakeWriteLease, 4, {}};
const Stop kExchangedLate{
    "exchanged, two records late", DiskCall::kTakeWriteLease, 4, {kLate1, BlankFiller()}};
const Stop kBeforeSecondExchange{
    "before the second exchange", DiskCall::kExchangeInFolder, 2, {kLate1}};
const Stop kAfterSecondExchange{
    "after the second exchange", DiskCall::kRemoveFromFolder, 1, {kLate1}};

// The callers that EarlierJob() leaves, with `late` moved to it.
Bytes NewCallers(const std::vector<std::string>& late) {
  Bytes bytes = OutputFile({Log()[2], Log()[3]});
  const Bytes more = Join(late);
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

const Bytes kSaved = OutputFile({Log()[0], Log()[1]});

// ---------------------------------------------------------------------------
// A replace that changed callers and stopped.

// After a replace stopped once its exchange had taken effect, a dry run of
// the same command says that a run would finish it, ends as that run
// does, and changes nothing; the run then finishes it and that is all it
// does.
TEST(EarlierJobsTest, ADryRunPredictsTheFinishOfTheSameCommandAndTheRunDoesIt) {
  struct Case {
    Stop stop;
    int late;  // the records that the finish moves to callers
  };
  for (const Case& c : {Case{kExchanged, 0}, Case{kExchangedLate, 2},
                        Case{kBeforeSecondExchange, 1}, Case{kAfterSecondExchange, 0}}) {
    SCOPED_TRACE(c.stop.what);
    MemDisk disk(StoppedRun(EarlierJob(), c.stop));
    ASSERT_TRUE(disk.HasFile(".logsnip-journal"));
    const Listing before = ListingOf(disk);

    const UnattendedResult dry = RunOver(disk, DryRunOf(EarlierJob()));
    EXPECT_EQ(dry.status, ExitStatus::kDone) << dry.message;
    EXPECT_EQ(dry.message,
              "logsnip: dry run: a run first finishes the replace of an earlier run (--date "
              "11-30-87 --saved saved.log), which changed callers already\n");
    EXPECT_EQ(dry.report,
              "callers: the replace that an earlier run of this command began would be "
              "finished\n");
    EXPECT_EQ(ListingOf(disk), before);

    const UnattendedResult run = RunOver(disk, EarlierJob());
    ASSERT_EQ(run.status, ExitStatus::kDone) << run.message;
    EXPECT_EQ(run.message, "");
    EXPECT_EQ(run.report, EarlierReplaceLine(c.late));
    EXPECT_TRUE(run.callers_replaced);
    EXPECT_EQ(ListingOf(disk),
              (Listing{{"callers", NewCallers(c.stop.late)}, {"saved.log", kSaved}}));
  }
}

// After a replace stopped once its exchange had taken effect, a replace of
// other options finishes that job first, then does its own on the callers
// that this made: its saved file holds exactly what its own options cut.
TEST(EarlierJobsTest, AReplaceOfOtherOptionsFinishesTheEarlierJobFirst) {
  for (const Stop& stop : {kExchangedLate, kBeforeSecondExchange}) {
    SCOPED_TRACE(stop.what);
    MemDisk disk(StoppedRun(EarlierJob(), stop));
    // The logger writes on to the new callers.
    const std::string later = Call("12-02-87", "D");
    ASSERT_TRUE(disk.AppendToFile("callers", Join({later})));
    const int late = static_cast<int>(Join(stop.late).size() / 64);

    const UnattendedResult result = RunOver(disk, OtherJob("12-01-87", "dec87.log", true));
    ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
    EXPECT_EQ(result.message,
              "logsnip: finished the replace of an earlier run (--date 11-30-87 --saved "
              "saved.log) first: " +
                  std::to_string(late) + " late records moved to callers\n");
    // The callers it finished: the new log, the late records, then the
    // logger's record; cut after the last record dated on or before
    // 12-01-87 (a filler dropped).
    std::vector<std::string> cut = {Log()[2], Log()[3]};
    for (const std::string& record : stop.late) {
      if (record != BlankFiller()) cut.push_back(record);
    }
    EXPECT_EQ(result.report,
              FileLine("dec87.log", static_cast<int>(cut.size()), OutputFile(cut).size()) +
                  FileLine("callers", 1, 128));
    EXPECT_EQ(ListingOf(disk), (Listing{{"callers", OutputFile({later})},
                                        {"dec87.log", OutputFile(cut)},
                                        {"saved.log", kSaved}}));
  }
}

// A run without --replace touches no replace that is unfinished, before
// its exchange or after it: the message names the command that finishes
// it, that of the journal's job and not the run's own.
TEST(EarlierJobsTest, ARunWithoutReplaceLeavesAnUnfinishedReplaceAlone) {
  const std::string refusal =
      "logsnip: .: a replace (--date 11-30-87 --saved saved.log) is unfinished, and only a run "
      "with --replace may finish it; run \"logsnip --date 11-30-87 --saved saved.log "
      "--replace\" first\n";
  for (const Stop& stop : {kJournalAndSavedNamed, kExchangeJournaled, kExchangedLate}) {
    for (bool dry : {false, true}) {
      SCOPED_TRACE(std::string(stop.what) + (dry ? ", a dry run" : ", a split"));
      MemDisk disk(StoppedRun(EarlierJob(), stop));
      const Listing before = ListingOf(disk);
      UnattendedOptions split = OtherJob("12-01-87", "dec87.log", false);
      if (dry) split = DryRunOf(split);
      const UnattendedResult result = RunOver(disk, split);
      EXPECT_EQ(result.status, ExitStatus::kFailure);
      EXPECT_EQ(result.message, dry ? refusal + DryRunStoppedMessage() : refusal);
      EXPECT_EQ(result.report, "");
      EXPECT_FALSE(result.callers_replaced);
      EXPECT_EQ(ListingOf(disk), before);
    }
  }
}

// ---------------------------------------------------------------------------
// Files of an earlier version of logsnip.

// The job files of an earlier version (an old callers with records, a new
// callers) are the log owner's like callers: each run notes them and
// leaves them as they are, and none of their records reaches an output.
TEST(EarlierJobsTest, FilesOfAnEarlierVersionAreNotedAndLeftAlone) {
  const Listing planted = {{".logsnip-4242-new-callers", Join({kLate2})},
                           {".logsnip-4242-old-callers-3", Join({kLate1, Activity()})}};
  const std::string notes =
      "logsnip: .logsnip-4242-new-callers: left by an earlier version of logsnip, and left "
      "alone; look at it and remove it\n"
      "logsnip: .logsnip-4242-old-callers-3: left by an earlier version of logsnip, and left "
      "alone; look at it and remove it\n";
  struct Case {
    const char* what;
    UnattendedOptions options;
    Listing made;  // besides the planted files
  };
  UnattendedOptions split = EarlierJob();
  split.replace = false;
  for (const Case& c :
       {Case{"a split",
             split,
             {{"callers", Join(Log())},
              {"callers.new", OutputFile({Log()[2], Log()[3]})},
              {"saved.log", kSaved}}},
        Case{"a replace", EarlierJob(), {{"callers", NewCallers({})}, {"saved.log", kSaved}}},
        Case{"a dry run", DryRunOf(EarlierJob()), {{"callers", Join(Log())}}}}) {
    SCOPED_TRACE(c.what);
    MemDisk disk;
    disk.SetFileOwner(".", 1000, 1000, 0755);
    disk.AddFile("callers", Join(Log()));
    disk.SetFileOwner("callers", 1000, 1000, 0640);
    for (const auto& [name, bytes] : planted) {
      disk.AddFile(name, bytes);
      disk.SetFileOwner(name, 1000, 1000, 0640);
    }
    const UnattendedResult result = RunOver(disk, c.options);
    ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
    EXPECT_EQ(result.message, notes);
    Listing expected = c.made;
    expected.insert(planted.begin(), planted.end());
    EXPECT_EQ(ListingOf(disk), expected);
    for (const auto& [name, bytes] : planted) EXPECT_EQ(disk.FactsOf(name)->owner, 1000U);
  }
}

// ---------------------------------------------------------------------------
// Journals that do not check.

const std::string kJournal = ".logsnip-journal";
const std::string kAside = ".logsnip-journal-unchecked-1";

// The journal of EarlierJob() stopped at its exchange in another folder,
// whose files have other inode numbers than this one's: it checks, and
// speaks of files that are not this folder's.
Bytes ForeignJournal() {
  MemDisk other(StoppedRun(EarlierJob(), kExchangeJournaled, [](MemDisk& disk) {
    for (int n = 0; n < 20; ++n) {
      disk.AddFile("earlier", Bytes{});
      disk.RemoveFile("earlier");
    }
  }));
  return other.FileBytes(kJournal).value_or(Bytes{});
}

// The journal that the stopped run left, damaged or replaced, and why it
// does not check.
struct DamageCase {
  const char* what;
  void (*damage)(MemDisk& disk);
  std::string why;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.what;
}

class UncheckedJournalTest : public ::testing::TestWithParam<DamageCase> {};

// A journal that does not check is moved aside, bytes unchanged, the
// message says why and under which name, nothing it speaks of is touched,
// and the run does its own job.
TEST_P(UncheckedJournalTest, IsMovedAsideAndTheRunDoesItsOwnJob) {
  MemDisk disk(StoppedRun(EarlierJob(), kExchangeJournaled));
  ASSERT_NE(RoundName(disk, 1), "");
  GetParam().damage(disk);
  const Listing before = ListingOf(disk);

  const UnattendedResult result = RunOver(disk, OtherJob("11-29-87", "dec87.log", true));
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(result.message, "logsnip: .logsnip-journal: it does not check (" + GetParam().why +
                                "), so nothing was done with it; it is kept as " + kAside +
                                " to look at\n");
  Listing expected = before;
  expected.erase(kJournal);
  expected[kAside] = before.at(kJournal);
  expected["callers"] = OutputFile({Log()[1], Log()[2], Log()[3]});
  expected["dec87.log"] = OutputFile({Log()[0]});
  EXPECT_EQ(ListingOf(disk), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Journals, UncheckedJournalTest,
    ::testing::Values(
        DamageCase{"AnotherOwners",
                   [](MemDisk& disk) { disk.SetFileOwner(kJournal, 1234, 1234, 0600); },
                   "it is not a file that this user made"},
        DamageCase{"OfTwoLinks",
                   [](MemDisk& disk) { ASSERT_TRUE(disk.AddLink(kJournal, "journal-too")); },
                   "it is not a file that this user made"},
        DamageCase{"AByteOfItsFirstEntryChanged",
                   [](MemDisk& disk) {
                     Bytes bytes = disk.FileBytes(kJournal).value();
                     // Another date that reads well: only the check finds it.
                     const std::string date = "11-30-87";
                     const auto at =
                         std::search(bytes.begin(), bytes.end(), date.begin(), date.end());
                     ASSERT_NE(at, bytes.end());
                     at[3] = '2';
                     disk.AddFile(kJournal, bytes);
                   },
                   "its first entry does not check"},
        DamageCase{"OfAnotherFolder",
                   [](MemDisk& disk) { disk.AddFile(kJournal, ForeignJournal()); },
                   "callers is neither the log it read nor one it made"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// A journal moved aside takes the next name that is free, never one over
// a file.
TEST(EarlierJobsTest, ASecondJournalMovedAsideTakesTheNextName) {
  MemDisk disk(StoppedRun(EarlierJob(), kExchangeJournaled));
  disk.SetFileOwner(kJournal, 1234, 1234, 0600);
  disk.AddFile(kAside, "one moved aside before");
  const Listing before = ListingOf(disk);
  const UnattendedResult result = RunOver(disk, OtherJob("11-29-87", "dec87.log", true));
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(result.message,
            "logsnip: .logsnip-journal: it does not check (it is not a file that this user "
            "made), so nothing was done with it; it is kept as .logsnip-journal-unchecked-2 to "
            "look at\n");
  EXPECT_EQ(disk.FileBytes(kAside), before.at(kAside));
  EXPECT_EQ(disk.FileBytes(".logsnip-journal-unchecked-2"), before.at(kJournal));
  EXPECT_FALSE(disk.HasFile(kJournal));
}

// A roll-back removes the saved file of the journal only while it is a
// file of one name: one with a second name elsewhere is left as it is.
TEST(EarlierJobsTest, TheRollBackLeavesASavedFileOfTwoLinksAlone) {
  MemDisk disk(StoppedRun(EarlierJob(), kExchangeJournaled));
  disk.AddDirectory("sub");
  ASSERT_TRUE(disk.AddLink("saved.log", "sub/saved-too"));
  UnattendedOptions options = EarlierJob();
  EXPECT_TRUE(CheckSplit(options.date, false, "dec87.log", &options));
  const UnattendedResult result = RunOver(disk, options);
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(result.message,
            "logsnip: undid the unfinished replace of an earlier run (--date 11-30-87 --saved "
            "saved.log), which never changed callers\n");
  EXPECT_EQ(ListingOf(disk), (Listing{{"callers", NewCallers({})},
                                      {"dec87.log", kSaved},
                                      {"saved.log", kSaved},
                                      {"sub/saved-too", kSaved}}));
  EXPECT_EQ(disk.FactsOf("saved.log")->links, 2U);
}

// A replace that a plain split's callers.new did not stop, stopped before
// its exchange: the roll-back removes what the journal made and leaves
// that callers.new, which is no file of the journal's, as it is.
TEST(EarlierJobsTest, TheRollBackLeavesACallersNewOfAPlainSplitAlone) {
  const Bytes plain_new_log = OutputFile({Log()[1], Log()[2], Log()[3]});
  for (const Stop& stop : {kJournalAndSavedNamed, kExchangeJournaled}) {
    SCOPED_TRACE(stop.what);
    MemDisk disk(StoppedRun(EarlierJob(), stop,
                            [&](MemDisk& fresh) { fresh.AddFile("callers.new", plain_new_log); }));
    const UnattendedResult result = RunOver(disk, EarlierJob());
    ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
    EXPECT_EQ(result.message,
              "logsnip: undid the unfinished replace of an earlier run (--date 11-30-87 --saved "
              "saved.log), which never changed callers\n");
    EXPECT_EQ(ListingOf(disk), (Listing{{"callers", NewCallers({})},
                                        {"callers.new", plain_new_log},
                                        {"saved.log", kSaved}}));
  }
}

// ---------------------------------------------------------------------------
// Two runs at once.

// While a replace works (after it took the folder's lock, before and after
// its journal), a second run with --wait 0 ends with status 7 and changes
// nothing, and a second dry run notes the lock, takes nothing that the
// first has made for something an earlier run left, and changes nothing;
// once the first has ended, the second runs.
TEST(EarlierJobsTest, ASecondRunWaitsForTheLockOfTheFirst) {
  const UnattendedOptions second = [] {
    UnattendedOptions options = OtherJob("12-01-87", "dec87.log", false);
    options.wait = std::chrono::seconds(0);
    return options;
  }();
  const std::string lock_note =
      "logsnip: dry run: another run of logsnip is working in .; a run waits for it to end, up "
      "to --wait\n";
  for (const Stop& moment :
       {Stop{"outputs not yet made", DiskCall::kCreateUnnamed, 1, {}}, kExchangeJournaled}) {
    SCOPED_TRACE(moment.what);
    MemDisk disk;
    disk.AddFile("callers", Join(Log()));
    FaultyDisk faulty(disk);
    bool ran = false;
    faulty.BeforeCall(moment.call, moment.nth, [&] {
      ran = true;
      const Listing before = ListingOf(disk);
      const UnattendedResult locked = RunOver(disk, second);
      EXPECT_EQ(locked.status, ExitStatus::kLocked);
      EXPECT_EQ(locked.message,
                "logsnip: .: another run of logsnip is working in this folder (waited 0 seconds, "
                "as --wait allows); try again once it has ended\n");
      EXPECT_EQ(locked.report, "");
      EXPECT_EQ(ListingOf(disk), before);
      const UnattendedResult dry = RunOver(disk, DryRunOf(second));
      // What it finds is the first run's, which it leaves to that run.
      EXPECT_EQ(dry.status, ExitStatus::kDone) << dry.message;
      EXPECT_EQ(dry.message, lock_note);
      EXPECT_EQ(ListingOf(disk), before);
    });
    const UnattendedResult first = RunOver(faulty, disk, EarlierJob());
    ASSERT_TRUE(ran);
    ASSERT_EQ(first.status, ExitStatus::kDone) << first.message;
    EXPECT_EQ(first.message, "");

    const UnattendedResult then = RunOver(disk, second);
    ASSERT_EQ(then.status, ExitStatus::kDone) << then.message;
    EXPECT_EQ(ListingOf(disk), (Listing{{"callers", NewCallers({})},
                                        {"callers.new", Bytes{}},
                                        {"dec87.log", NewCallers({})},
                                        {"saved.log", kSaved}}));
  }
}

// ---------------------------------------------------------------------------
// A file system without an exchange.

// Where no two names can be swapped in one step the replace is refused:
// callers stays as it was, the outputs are those of a split without
// --replace, no journal or name of the job's own is left, and the message
// says what the file system lacks.
TEST(EarlierJobsTest, WithoutAnExchangeTheReplaceLeavesWhatASplitLeaves) {
  MemDisk split_disk;
  split_disk.AddFile("callers", Join(Log()));
  UnattendedOptions split = EarlierJob();
  split.replace = false;
  ASSERT_EQ(RunOver(split_disk, split).status, ExitStatus::kDone);

  MemDisk disk;
  disk.SetExchangeSupported(false);
  disk.AddFile("callers", Join(Log()));
  const UnattendedResult result = RunOver(disk, EarlierJob());
  EXPECT_EQ(result.status, ExitStatus::kFailure);
  EXPECT_EQ(result.message,
            "logsnip: callers: not replaced: the file system cannot swap two names in one step, "
            "which --replace needs so that no record the logger writes meanwhile is lost; "
            "saved.log and callers.new are kept\n");
  EXPECT_FALSE(result.callers_replaced);
  EXPECT_EQ(ListingOf(disk), ListingOf(split_disk));
  EXPECT_EQ(disk.FileBytes("callers"), Join(Log()));
  EXPECT_EQ(disk.FileNames("."), (std::vector<std::string>{"callers", "callers.new", "saved.log"}));
}

}  // namespace
}  // namespace logsnip
