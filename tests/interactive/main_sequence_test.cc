// SPDX-License-Identifier: MIT
// Whole runs of the program over the console model, a fake terminal and an
// in-memory disk: every screen, every file and every failure path.

#include "interactive/main_sequence.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "log/drives.h"
#include "support/callers_log.h"
#include "support/fake_terminal.h"
#include "support/faulty_disk.h"
#include "support/keep_rule_cases.h"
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

// Runs the whole program against fakes and checks what it leaves on the screen and on the disk. A
// test stores a CALLERS log on the in-memory disk, queues the operator's keys and then calls Run,
// which plays the sequence to its end or throws ScriptExhausted when the keys run out. The program
// searches from the last record down to the highest one with the typed date, copies the records up
// to that cut to the saved file and the later ones to callers.new, and leaves out the fillers and
// some triple-zero records. Disk calls pass through a fault-injecting wrapper, so the nth call of
// a kind can be made to fail.
constexpr Key kEnter = CharKey(13);

// A test name made of a case's `what`.
template <typename Case>
std::string NameOfCase(const ::testing::TestParamInfo<Case>& param) {
  std::string name;
  // GoogleTest takes no blanks or punctuation in a parameter name, so each such character becomes
  // an underscore: "drive not ready, then" gives "drive_not_ready__then". Two cases whose texts
  // differ only in punctuation would collide, and names must be unique within a suite.
  for (const char* p = param.param.what; *p != '\0'; ++p) name += std::isalnum(*p) ? *p : '_';
  return name;
}

// Shared fixture for the plain tests and, through KeepRuleTest and DiskFaultTest, for the
// parameterized ones, so the checks in TearDown apply to those cases as well.
class WholeRunTest : public ::testing::Test {
 protected:
  // The empty directory set gives no drive letter a directory, so only names on the default drive
  // can be used; "B:SAVE" ends in a not-ready error.
  WholeRunTest() : faulty_(disk_), drives_(faulty_, {}), console_(terminal_) {}

  void SetLog(const std::vector<std::string>& records) { SetLogBytes(Join(records)); }
  void SetLogBytes(const Bytes& bytes) {
    // The copy is what TearDown compares with the file on the disk, so a log added without this
    // method would fail that check.
    callers_ = bytes;
    disk_.AddFile("callers", callers_);
  }
  // A key for the instruction screen, then the final date and the name.
  void Answer(std::string_view date, std::string_view name = "saved.log") {
    terminal_.Type("x");
    AnswerDate(date);
    AnswerName(name);
  }
  void AnswerDate(std::string_view date) {
    terminal_.Type(date);
    terminal_.Press(kEnter);
  }
  void AnswerName(std::string_view name) {
    terminal_.Type(name);
    terminal_.Press(kEnter);
  }
  // The call returns only when the sequence is over, so keys, breaks, faults and frame watchers
  // must be set up before it.
  void Run() { MainSequence(console_, drives_, std::chrono::milliseconds(0)).Run(); }

  // A row of the screen without its trailing blanks.
  std::string Row(int row) const {
    std::string text = console_.screen().RowText(row);
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text is
    // erased and the row compares equal to "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  Bytes File(const std::string& name) const {
    std::optional<Bytes> bytes = disk_.FileBytes(name);
    // A missing file is recorded as a failure but does not stop the test: the caller gets empty
    // bytes to compare. An ASSERT cannot be used here because the method returns a value.
    EXPECT_TRUE(bytes) << name << " is missing";
    return bytes.value_or(Bytes{});
  }
  std::vector<std::string> Files() const { return disk_.FileNames("."); }

  // What holds after every run: the CALLERS file unchanged, nothing left open.
  void TearDown() override {
    // Runs after the body of each test, including those that end in a disk error, a break or
    // ScriptExhausted. The test without a CALLERS file, and the instruction screen test, have
    // nothing to compare, hence the condition.
    if (disk_.HasFile("callers")) {
      EXPECT_EQ(File("callers"), callers_);
    }
    EXPECT_EQ(disk_.OpenHandleCount(), 0);
    EXPECT_TRUE(console_.screen().cursor_visible());
  }

  // The order of these members matters: faulty_ wraps disk_, drives_ is built on faulty_, and
  // console_ on terminal_. Members are constructed from top to bottom and destroyed in reverse, so
  // each one outlives its user.
  MemDisk disk_;
  FaultyDisk faulty_;
  Drives drives_;
  FakeTerminal terminal_;
  Console console_;
  Bytes callers_;
};

TEST_F(WholeRunTest, SplitsAMixedLogAtTheLastRecordOfTheFinalDate) {
  const std::vector<std::string> log = {
      Call("12-01-87"), Activity(), BlankFiller(),    Call("12-01-87"), TripleZero(),
      Call("12-02-87"), Activity(), Call("12-02-87"), TripleZero(),     ZeroFiller(),
      Call("12-03-87"), Activity(), TripleZero(),     TripleZero(),     Call("12-04-87")};
  SetLog(log);
  Answer("12-02-87");
  Run();

  // Records 1 to 8 are saved (the cut record is the second call of 12-02),
  // the blank filler dropped; the triple-zero record before a call is kept.
  EXPECT_EQ(File("saved.log"),
            OutputFile({log[0], log[1], log[3], log[4], log[5], log[6], log[7]}));
  // Record 9 is a triple-zero record followed by a filler: dropped, like
  // the filler and the triple-zero record followed by another; the last
  // triple-zero record is followed by a call and kept.
  EXPECT_EQ(File("callers.new"), OutputFile({log[10], log[11], log[13], log[14]}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "callers.new", "saved.log"}));

  // The search row keeps the number of the record where the search stopped, counted down from 15.
  // The two copy rows count the records written, not those read: 7 of the 8 up to the cut and 4 of
  // the 7 after it.
  EXPECT_EQ(Row(10), "         Searching for date. Reading record number 8");
  EXPECT_EQ(Row(12), "         Writing saved CALLERS file. Record number 7");
  EXPECT_EQ(Row(14), "         Writing new CALLERS file. Record number 4");
  EXPECT_EQ(console_.screen().row(), 15);
  EXPECT_EQ(console_.screen().column(), 1);
}

class KeepRuleTest : public WholeRunTest,
                     public ::testing::WithParamInterface<testing::KeepCase> {};

TEST_P(KeepRuleTest, KeepsTheRightRecords) {
  const testing::KeepCase& c = GetParam();
  SetLog(c.log);
  Answer("12-01-87");
  Run();
  // c.saved and c.new_callers select records of c.log, so a case names the records it expects
  // instead of repeating their bytes.
  EXPECT_EQ(File("saved.log"), OutputFile(testing::Pick(c.log, c.saved)));
  EXPECT_EQ(File("callers.new"), OutputFile(testing::Pick(c.log, c.new_callers)));
  // c.cut counts from 0 and the screen counts from 1: a cut at index 0 is shown as record number
  // 1.
  EXPECT_EQ(Row(10),
            "         Searching for date. Reading record number " + std::to_string(c.cut + 1));
}

INSTANTIATE_TEST_SUITE_P(Records, KeepRuleTest, ::testing::ValuesIn(testing::KeepRuleCases()),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(WholeRunTest, TheCursorStaysHiddenDuringTheSearchAndTheCopies) {
  SetLog({Call("12-01-87"), Activity(), Call("12-01-87"), Call("12-02-87"), Activity(),
          Call("12-02-87")});
  // Every frame from the first that shows the search's heading on.
  struct Frame {
    std::string rows;  // rows 10, 12 and 14
    bool cursor_visible;
  };
  std::vector<Frame> frames;
  terminal_.WatchFrames([&frames](const Screen& screen) {
    // Frames of the earlier prompts are skipped. Once one frame has been stored the heading is no
    // longer looked for, so every later frame is kept, whatever it shows.
    if (frames.empty() && !screen.RowText(10).starts_with("         Searching for date")) return;
    frames.push_back({screen.RowText(10) + "|" + screen.RowText(12) + "|" + screen.RowText(14),
                      screen.cursor_visible()});
  });
  Answer("12-01-87");
  Run();
  ASSERT_FALSE(frames.empty());
  // Only the run's end shows the cursor again.
  EXPECT_TRUE(frames.back().cursor_visible);
  bool saved_shown = false;
  bool new_shown = false;
  // The last frame is left out because it is the one where the cursor is back.
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    EXPECT_FALSE(frames[i].cursor_visible) << "frame " << i << ": " << frames[i].rows;
    saved_shown = saved_shown || frames[i].rows.find("Writing saved") != std::string::npos;
    new_shown = new_shown || frames[i].rows.find("Writing new") != std::string::npos;
  }
  // Without this check the loop could pass on frames of the search alone, with neither copy ever
  // seen.
  EXPECT_TRUE(saved_shown && new_shown) << "frames of both copies were shown";
}

// The search reads record 4, then record 3, and stops there. Record 2 has a later date but lies
// below the cut, so it belongs to the saved part: position decides, not the order of the dates.
TEST_F(WholeRunTest, TheHighestMatchingRecordIsTheCutAndOnlyRecordsAboveItAreRead) {
  SetLog({Call("12-01-87"), Call("12-02-87"), Call("12-01-87"), Call("12-03-87")});
  Answer("12-01-87");
  Run();
  EXPECT_EQ(Row(10), "         Searching for date. Reading record number 3");
  // One record of 64 bytes is left after the cut, and an odd count is padded with a zero half: 64
  // + 64 = 128.
  EXPECT_EQ(File("callers.new").size(), 128u);
}

TEST_F(WholeRunTest, DateNotFoundWritesNothingAndLeavesTheCursorAtRow12) {
  SetLog({Call("12-01-87"), Call("12-02-87")});
  Answer("01-01-88");
  Run();
  EXPECT_EQ(Row(10), "         DATE NOT FOUND");
  // The prompts and their answers must be gone as well, so every row but the message's is checked.
  for (int row = 1; row <= 25; ++row) {
    if (row != 10) {
      EXPECT_EQ(Row(row), "") << "row " << row;
    }
  }
  EXPECT_EQ(console_.screen().row(), 12);
  EXPECT_EQ(console_.screen().column(), 1);
  EXPECT_EQ(terminal_.bells(), 1);
  // The name was already typed, yet no output exists: the files are created only after the date
  // has been found.
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(WholeRunTest, AnEmptyLogIsDateNotFound) {
  SetLog({});
  Answer("12-01-87");
  Run();
  EXPECT_EQ(Row(10), "         DATE NOT FOUND");
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(WholeRunTest, APartialLastRecordCountsAsARecordWithZeros) {
  // 160 bytes: records 1 and 2 and half of record 3.
  Bytes bytes = Join({Call("12-01-87"), Call("12-02-87")});
  // The tail is half of a 64-byte record, which makes 2 * 64 + 32 = 160 bytes.
  const std::string tail = Call("12-03-87").substr(0, 32);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  SetLogBytes(bytes);
  Answer("12-01-87");
  Run();
  EXPECT_EQ(File("saved.log"), OutputFile({Call("12-01-87")}));
  // The 32 bytes that the log lacks come out as zeros, so the tail is written as a full record.
  // With record 2 that makes an even count, which needs no padding.
  std::string partial = tail + std::string(32, '\0');
  EXPECT_EQ(File("callers.new"), OutputFile({Call("12-02-87"), partial}));
}

// SetLog is deliberately not called, so the disk is empty at the start and must still be empty at
// the end.
TEST_F(WholeRunTest, AMissingCallersFileGetsItsMessageAtTheBottom) {
  Answer("12-01-87");
  Run();
  EXPECT_EQ(Row(22), "File CALLERS file not found.  Make sure it is on default drive");
  EXPECT_TRUE(Files().empty());
}

TEST_F(WholeRunTest, AnExistingNewCallersFileEndsTheRunBeforeAnythingIsCreated) {
  SetLog({Call("12-01-87"), Call("12-02-87")});
  disk_.AddFile("callers.new", "keep me");
  Answer("12-01-87");
  Run();
  EXPECT_EQ(Row(11), "File CALLERS.NEW already exists.  Remove or move the file");
  // The old content must survive byte for byte, and saved.log must not appear either.
  EXPECT_EQ(File("callers.new"), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "callers.new"}));
}

TEST_F(WholeRunTest, AnExistingSavedNameIsAskedForAgainEachTime) {
  SetLog({Call("12-01-87"), Call("12-02-87")});
  disk_.AddFile("old.log", "x");
  terminal_.Type("x");
  AnswerDate("12-01-87");
  // Three names are refused before new.log is taken. Case is ignored: "CALLERS" meets the log
  // stored as "callers", and "Old.Log" meets "old.log".
  AnswerName("CALLERS");
  AnswerName("old.log");
  AnswerName("Old.Log");
  AnswerName("new.log");
  Run();
  EXPECT_EQ(File("new.log"), OutputFile({Call("12-01-87")}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "callers.new", "new.log", "old.log"}));
}

TEST_F(WholeRunTest, TheRefusalMessageStandsOnRow19AndTheEntryAsksAgain) {
  SetLog({Call("12-01-87")});
  disk_.AddFile("old.log", "x");
  terminal_.Type("x");
  AnswerDate("12-01-87");
  AnswerName("old.log");
  terminal_.Type("abc");  // the script ends at the second prompt
  // The exception freezes the run in the middle of the second entry, so the prompt with its typed
  // text and the message can both be read from the screen.
  EXPECT_THROW(Run(), ScriptExhausted);
  EXPECT_EQ(Row(17), "Enter name of the saved CALLERS file: abc");
  EXPECT_EQ(Row(19), "File old.log already exists.  Give a different name.");
}

TEST_F(WholeRunTest, TheNewCallersFileIsNoSavedName) {
  SetLog({Call("12-01-87")});
  terminal_.Type("x");
  AnswerDate("12-01-87");
  // No such file exists yet, so the check for existing files would let the name through. It needs
  // a refusal of its own because both copies would otherwise go to one file.
  AnswerName("CALLERS.NEW");
  terminal_.Type("abc");
  EXPECT_THROW(Run(), ScriptExhausted);
  EXPECT_EQ(Row(19),
            "File CALLERS.NEW is the name of the new CALLERS file.  Give a different name.");
  EXPECT_TRUE(Files() == std::vector<std::string>{"callers"});
}

TEST_F(WholeRunTest, ABadNameIsReportedWithItsNumberAndLine) {
  SetLog({Call("12-01-87")});
  Answer("12-01-87", "AB:SAVE");
  Run();
  EXPECT_EQ(Row(3), "Error number = 64   Line number = 610");
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(WholeRunTest, ANameThatCannotBeCreatedFailsAtLine310) {
  SetLog({Call("12-01-87")});
  Answer("12-01-87", "a/b");
  Run();
  EXPECT_EQ(Row(3), "Error number = 64   Line number = 310");
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(WholeRunTest, ADriveWithoutADirectoryIsNotReady) {
  SetLog({Call("12-01-87")});
  Answer("12-01-87", "B:SAVE");
  Run();
  EXPECT_EQ(Row(3), "Error number = 71   Line number = 610");
}

TEST_F(WholeRunTest, ALogOfMoreThan32767RecordsOverflowsAtLine230) {
  // 32768 records is one more than a signed 16-bit integer can hold. The log is all blanks and has
  // no matching date, so without the overflow the run would end in DATE NOT FOUND.
  SetLogBytes(Bytes(64 * 32768, ' '));
  Answer("12-01-87");
  Run();
  EXPECT_EQ(Row(3), "Error number = 6   Line number = 230");
}

// The largest log that still works. The only call is record 1, so the search walks through all
// 32767 records, and the last one is a triple-zero record with no record after it.
TEST_F(WholeRunTest, ALogOfExactly32767RecordsEndingInTripleZeroSplits) {
  std::vector<std::string> log(32767, Activity());
  log[0] = Call("12-01-87");
  log.back() = TripleZero();
  SetLog(log);
  Answer("12-01-87");
  Run();
  EXPECT_EQ(File("saved.log"), OutputFile({log[0]}));
  // 32766 records follow the cut. Padding rounds an odd count up, so 32765 kept records would give
  // the same size.
  EXPECT_EQ(File("callers.new").size(), 64u * 32766u);
}

// One disk fault and the screen it must lead to. `nth` counts calls of the kind `call` from 1.
struct FaultCase {
  const char* what;
  DiskCall call;
  int nth;
  ErrorNumber error;
  std::string report;
  // Empty means that closing works and that row 5 must stay blank; any other text also makes the
  // test fail the closes.
  std::string follow_up;  // the row after the report
};

class DiskFaultTest : public WholeRunTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DiskFaultTest, IsReportedWithTheLineOfTheFailingStep) {
  const FaultCase& c = GetParam();
  // The cut is record 1, so the first copy makes write 1 and the second copy starts with write 2.
  // The cases rely on this to choose the copy that fails.
  SetLog({Call("12-01-87"), Activity(), Call("12-02-87"), Activity()});
  faulty_.FailAt(c.call, c.nth, c.error);
  // The second fault is armed only for a case that expects a follow-up, since it would add a
  // message to the others.
  if (!c.follow_up.empty()) faulty_.FailAt(DiskCall::kClose, 1, ErrorNumber::kDiskNotReady, true);
  Answer("12-01-87");
  Run();
  EXPECT_EQ(Row(3), c.report);
  EXPECT_EQ(Row(5), c.follow_up);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DiskFaultTest,
    ::testing::Values(
        FaultCase{"full disk in the first copy", DiskCall::kWrite, 1, ErrorNumber::kDiskFull,
                  "Error number = 61   Line number = 390", ""},
        FaultCase{"full disk in the second copy", DiskCall::kWrite, 2, ErrorNumber::kDiskFull,
                  "Error number = 61   Line number = 460", ""},
        FaultCase{"drive not ready, then closing fails too", DiskCall::kWrite, 1,
                  ErrorNumber::kDiskNotReady, "Error number = 71   Line number = 390",
                  "Disk not Ready in line 64050"},
        FaultCase{"write-protected disk at creation", DiskCall::kCreateInFolder, 1,
                  ErrorNumber::kDiskWriteProtect, "Error number = 70   Line number = 310", ""},
        FaultCase{"no directory entry for the new CALLERS file", DiskCall::kCreateInFolder, 2,
                  ErrorNumber::kTooManyFiles, "Error number = 67   Line number = 320", ""},
        FaultCase{"media error reading the CALLERS file", DiskCall::kRead, 1,
                  ErrorNumber::kDiskMediaError, "Error number = 72   Line number = 230", ""}),
    NameOfCase<FaultCase>);

TEST_F(WholeRunTest, AFullDiskClosesTheFileItWasWriting) {
  SetLog({Call("12-01-87"), Activity(), Call("12-01-87"), Call("12-02-87")});
  // The cut is record 3, so write 2 is the activity record, still in the first copy.
  faulty_.FailAt(DiskCall::kWrite, 2, ErrorNumber::kDiskFull);
  Answer("12-01-87");
  Run();
  // The first record reached the disk; the failed one did not. The saved
  // file was closed at the failure, before the trap closed the others.
  EXPECT_EQ(File("saved.log"), OutputFile({Call("12-01-87")}));
  // Both outputs are created before the first copy starts, so callers.new exists but is empty.
  EXPECT_EQ(File("callers.new"), Bytes{});
  const std::vector<DiskCallRecord> closes = disk_.FileCloses();
  ASSERT_EQ(closes.size(), 3u);
  // A run that succeeds closes the CALLERS file first; saved.log in front shows that the failing
  // copy closed its own file.
  EXPECT_EQ(closes[0].path, "saved.log");
}

TEST_F(WholeRunTest, CtrlCDuringTheSearchCreatesNoFile) {
  std::vector<std::string> log(50, Activity());
  SetLog(log);
  Answer("12-01-87");
  // No record has the date, so the search would go on to record 1. Records 50 to 41 use up the ten
  // polls, and the key is seen at record 40.
  terminal_.PressAfterPolls(10, kBreakKey);
  Run();
  EXPECT_EQ(Row(10), "         Searching for date. Reading record number 40");
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(WholeRunTest, CtrlCInTheFirstCopyLeavesWhatWasWritten) {
  // The cut is record 4, so the search reads records 5 and 4 only, and the first copy would write
  // four records if it were not stopped.
  SetLog(
      {Call("12-01-87"), Call("12-01-87"), Call("12-01-87"), Call("12-01-87"), Call("12-02-87")});
  Answer("12-01-87");
  // Two polls of the search and two of the first copy before the key.
  terminal_.PressAfterPolls(4, kBreakKey);
  Run();
  EXPECT_EQ(File("saved.log"), OutputFile({Call("12-01-87"), Call("12-01-87")}));
  EXPECT_EQ(File("callers.new"), Bytes{});
}

TEST_F(WholeRunTest, ABreakRequestInTheSecondCopyLeavesTheSavedFileWhole) {
  SetLog({Call("12-01-87"), Call("12-02-87"), Call("12-02-87"), Call("12-02-87")});
  Answer("12-01-87");
  // The search reads four records, the first copy one, the second one.
  terminal_.BreakAfterPolls(6);
  Run();
  EXPECT_EQ(File("saved.log"), OutputFile({Call("12-01-87")}));
  EXPECT_EQ(File("callers.new"), OutputFile({Call("12-02-87")}));
}

TEST_F(WholeRunTest, ARefusedDateIsAskedForAgainAndTheTypedTextIsKept) {
  SetLog({Call(" 1-05-87"), Call("01-05-87")});
  terminal_.Type("x");
  // Month 13 is refused, and so is the next entry, with seven characters. If one of these dates
  // were accepted, the following entry would be taken as the file name and saved.log would not be
  // created.
  AnswerDate("13-01-87");
  AnswerDate("1-05-87");
  AnswerDate("1--05-87");  // the first hyphen is the one at position 3
  AnswerDate("01-1--87");  // and the next one after it at position 6
  AnswerDate(" 1-05-87");
  AnswerName("saved.log");
  Run();
  // The date is compared as typed: only the record with " 1-05-87" matches.
  EXPECT_EQ(File("saved.log"), OutputFile({Call(" 1-05-87")}));
}

TEST_F(WholeRunTest, CtrlCAtTheDatePromptBreaks) {
  SetLog({Call("12-01-87")});
  terminal_.Type("x12-0");
  terminal_.Press(kBreakKey);
  Run();
  EXPECT_EQ(Row(15), "Enter the final date for the saved CALLERS file: 12-0");
  EXPECT_EQ(Row(16), "*Break*");
  EXPECT_EQ(console_.screen().row(), 17);
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
  // The CALLERS file is not opened until the prompts are done, so a break here leaves no handle to
  // close.
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kOpenInFolder).empty());
}

TEST_F(WholeRunTest, ABreakAtTheInstructionScreenCountsAsTheKey) {
  SetLog({Call("12-01-87")});
  // The break stands in for the "x" of the other tests: it only moves the run on to the date
  // prompt and does not end it.
  terminal_.Break();
  AnswerDate("12-01-87");
  AnswerName("saved.log");
  Run();
  EXPECT_EQ(File("saved.log"), OutputFile({Call("12-01-87")}));
}

TEST_F(WholeRunTest, ShowsTheBannerAndTheInstructionScreen) {
  // The break leaves the instruction screen and the key then ends the run at the date prompt, with
  // the instructions still on the screen. No log is needed, because the run stops before looking
  // for one.
  terminal_.Break();
  terminal_.Press(kBreakKey);
  Run();
  ASSERT_EQ(terminal_.pauses().size(), 1u);
  EXPECT_EQ(Row(1), "This program will split the CALLERS log into two parts.");
  EXPECT_EQ(Row(2), "Make sure that file is on the default drive and");
  EXPECT_EQ(Row(3), "then press any key to continue . . .");
  EXPECT_EQ(Row(10), "The date that is entered is the new final date of the saved CALLERS file.");
  EXPECT_EQ(Row(11),
            "The saved CALLERS file will be from the beginning of the current CALLERS file");
  EXPECT_EQ(Row(12), "through the date entered.");
  EXPECT_EQ(Row(16), "*Break*");
  EXPECT_EQ(kVersionLine.size(), 31u);
  EXPECT_EQ(kNoticeLine.size(), 27u);
}

}  // namespace
}  // namespace logsnip

namespace logsnip {
namespace {

// Builds its own objects because the fixture's terminal has the default width. The search row puts
// its record number well past column 40, so the run stops with error 5 before any output is
// created.
TEST(NarrowDisplayTest, TheSearchStopsAtItsFirstCursorPlacementBeyondColumn40) {
  MemDisk disk;
  disk.AddFile("callers", testing::Join({testing::Call("12-01-87")}));
  Drives drives(disk, {});
  FakeTerminal terminal(40);
  // "\r" is character 13, the same key as kEnter, so one string holds the key, the date and the
  // name.
  terminal.Type("x12-01-87\rsaved.log\r");
  Console console(terminal);
  MainSequence(console, drives, std::chrono::milliseconds(0)).Run();
  std::string report = console.screen().RowText(3);
  report.erase(report.find_last_not_of(' ') + 1);
  EXPECT_EQ(report, "Error number = 5   Line number = 230");
  EXPECT_EQ(disk.FileNames("."), std::vector<std::string>{"callers"});
}

}  // namespace
}  // namespace logsnip
