// SPDX-License-Identifier: MIT
// Failures and refusals as the operator meets them in a real terminal over
// real files: names that are refused and asked for again, names and files
// that end the run with a message or a report, drives, Ctrl-C in the
// copies, and a file-size limit of the operating system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Activity;
using logsnip::testing::BlankFiller;
using logsnip::testing::Call;
using logsnip::testing::OutputFile;

// The cases share this fixture's short log and checks on top of the inherited terminal session. A
// case usually writes callers, starts the program, answers its prompts, waits for the exit and
// then checks the screen together with the names and bytes of the files, because a right message
// alone does not show that no file was left behind or changed.
class FailureTest : public RunTest {
 protected:
  // A short log cut at its first record by the date 12-01-87.
  void WriteShortLog() { WriteLog({Call("12-01-87"), Activity(), Call("12-02-87")}); }

  // The catch-all report alone on the cleared screen, at row 3.
  void ExpectReport(int error_number, int line_number) {
    // These checks look once and do not wait, so the run must have ended before they are made; the
    // callers go through ExpectCleanExit first.
    EXPECT_TRUE(RowsBlank(1, 2)) << session().ScreenDump();
    EXPECT_EQ(session().RowTrimmed(3), ReportRow(error_number, line_number));
    EXPECT_TRUE(RowsBlank(4, 25)) << session().ScreenDump();
    EXPECT_EQ(session().Cursor(), (Position{5, 1}));
  }

  // Types `name` at the name prompt and waits for `message` at row 19 with
  // the prompt waiting again at row 17.
  bool RefuseName(std::string_view name, const std::string& message) {
    if (!AnswerName(name)) return false;
    // Both conditions are needed: the message shows why the name was refused, and the waiting
    // prompt shows that the next name can be typed. As the message quotes the name, one left from
    // an earlier refusal does not satisfy the wait for a different spelling.
    return session().WaitFor(
        [&] { return session().RowTrimmed(19) == message && NamePromptWaiting(); },
        "the refusal at row 19 and the name prompt again at row 17");
  }
};

// The parameter is the spelling under which the file already lies in the folder.
class ExistingNewCallersTest : public FailureTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(ExistingNewCallersTest, EndsTheRunBeforeAnythingIsCreated) {
  WriteShortLog();
  dir_.WriteFile(GetParam(), "keep me\n");
  // Only the date is given, since the run must end before it has any use for a saved name.
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  // The search goes back from the last record and shows the number of the one it is at. The short
  // log has three records and its only 12-01-87 call is the first, so the count ends at 1.
  EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, 1));
  EXPECT_EQ(session().RowTrimmed(11), "File CALLERS.NEW already exists.  Remove or move the file");
  EXPECT_TRUE(RowsBlank(1, 9) && RowsBlank(12, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{13, 1}));
  EXPECT_EQ(FileBytes(GetParam()), BytesOf("keep me\n"));
  // Capitals sort before small letters: CALLERS.NEW has to come before callers, but callers.new
  // after it. Sorting gives the right list for both parameters.
  std::vector<std::string> expected = {"callers", GetParam()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);
}

// The file is found whatever the case of its name.
INSTANTIATE_TEST_SUITE_P(Names, ExistingNewCallersTest,
                         ::testing::Values("callers.new", "CALLERS.NEW"),
                         [](const auto& param_info) {
                           // The dot of the file name is not allowed in a test name, so the first
                           // letter picks a word instead.
                           return std::string(param_info.param[0] == 'c' ? "Small" : "Capitals");
                         });

TEST_F(FailureTest, AnExistingSavedNameIsRefusedEachTimeUntilAFreshOneIsTyped) {
  const std::vector<std::string> log = {Call("12-01-87"), Activity(), Call("12-02-87")};
  WriteLog(log);
  dir_.WriteFile("old.log", "old\n");
  // This run ends with new.log as its saved file, so the fixture is told of that name.
  ExpectSavedFileNamed("new.log");
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  TypeDate("12-01-87");
  // The CALLERS file itself, and an existing file in two spellings.
  for (const char* name : {"old.log", "OLD.LOG", "callers"}) {
    SCOPED_TRACE(name);
    // The message repeats the name as it was typed: OLD.LOG is refused in capitals although the
    // file on disk is old.log.
    ASSERT_TRUE(
        RefuseName(name, "File " + std::string(name) + " already exists.  Give a different name."));
    // A refusal must leave the accepted date on the screen and the row between prompt and message
    // empty, and must create nothing, so that the next name starts from the same state.
    EXPECT_EQ(session().RowTrimmed(15), std::string(kDatePrompt) + "12-01-87");
    EXPECT_EQ(session().RowTrimmed(18), "");
    EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "old.log"}));
  }
  ASSERT_TRUE(AnswerName("new.log"));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("new.log"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "callers.new", "new.log", "old.log"}));
}

TEST_F(FailureTest, TheNewCallersNameInAnyCaseIsRefusedAsTheSavedName) {
  WriteShortLog();
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  TypeDate("12-01-87");
  // No callers.new exists yet, so these names are refused for what they would collide with later,
  // with a message of their own. The second one shows that a dot at the end does not make it a
  // different name.
  for (const char* name : {"Callers.New", "CALLERS.NEW."}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(
        RefuseName(name, "File " + std::string(name) +
                             " is the name of the new CALLERS file.  Give a different name."));
    EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
  }
  ASSERT_TRUE(AnswerName("saved.log"));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({Call("12-01-87")}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({Activity(), Call("12-02-87")}));
}

class BadNameTest : public FailureTest, public ::testing::WithParamInterface<const char*> {};

// Unlike a name already in use, a malformed one is not asked for again: the run ends with a
// report, before either output is made.
TEST_P(BadNameTest, IsReportedAsError64AtLine610) {
  WriteShortLog();
  ASSERT_TRUE(StartAndAnswer("12-01-87", GetParam()));
  ExpectCleanExit();
  ExpectReport(64, 610);
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

// The nine letters before the dot make ABCDEFGHI.TXT a bad name, whereas a long name without a dot
// is accepted and shortened, as the test of the forty-character name shows.
INSTANTIATE_TEST_SUITE_P(Names, BadNameTest,
                         ::testing::Values("AB:SAVE", ".dat", "A.B.X", "ABCDEFGHI.TXT",
                                           "LPT1:", ":X", "1:SAVE"),
                         [](const auto& param_info) {
                           std::string name;
                           for (const char* p = param_info.param; *p != '\0'; ++p) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ: AB:SAVE becomes AB_SAVE and :X becomes _X. The cast is
                             // needed because isalnum is undefined for a negative char.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

class UncreatableNameTest : public FailureTest,
                            public ::testing::WithParamInterface<const char*> {};

// The error number is the same as for the malformed names, so the line number is what tells the
// two failures apart: 310 instead of 610 means that the first check let the name pass.
TEST_P(UncreatableNameTest, PassesTheProbeAndFailsAtLine310WithoutCreatingAnything) {
  WriteShortLog();
  // The directory exists, so sub/save would be a usable path to the operating system. The failure
  // then comes from the separator in the name and not from a missing folder.
  std::filesystem::create_directory(dir_.PathOf("sub"));
  ASSERT_TRUE(StartAndAnswer("12-01-87", GetParam()));
  ExpectCleanExit();
  ExpectReport(64, 310);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.PathOf("sub")));
  EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "sub"}));
}

// A name with a directory separator, an empty name and a name of blanks.
INSTANTIATE_TEST_SUITE_P(Names, UncreatableNameTest, ::testing::Values("sub/save", "", "   "),
                         [](const auto& param_info) {
                           const std::string_view name = param_info.param;
                           // The test for an empty name has to come first, as front() on an empty
                           // view is undefined.
                           return std::string(name.empty()          ? "Empty"
                                              : name.front() == ' ' ? "Blanks"
                                                                    : "Slash");
                         });

TEST_F(FailureTest, ALongExistingNameHasItsMessageFittedOnTwoRows) {
  WriteShortLog();
  // Forty characters, designating the file abcdefgh.ijk.
  const std::string name = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  // The first eight characters give the name and the next three the extension; the other 29 do not
  // count.
  dir_.WriteFile("abcdefgh.ijk", "");
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  TypeDate("12-01-87");
  // RefuseName expects the message on one row and cannot be used here. "File " and the name take
  // 45 columns and the rest of the message 40, which makes 85 on a row of 80, so the message is
  // split after the name.
  ASSERT_TRUE(AnswerName(name));
  ASSERT_TRUE(session().WaitFor(
      [&] {
        return session().RowTrimmed(19) == "File " + name &&
               session().RowTrimmed(20) == " already exists.  Give a different name." &&
               NamePromptWaiting();
      },
      "the refusal on rows 19 and 20 and the name prompt again"));
  ASSERT_TRUE(AnswerName("saved.log"));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({Call("12-01-87")}));
}

TEST_F(FailureTest, CtrlCAtTheNamePromptBreaksBeforeAnyFileIsOpened) {
  WriteShortLog();
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  TypeDate("12-01-87");
  // Without this wait the keys could arrive before the prompt does, and the break would be taken
  // somewhere else.
  ASSERT_TRUE(session().WaitFor([&] { return NamePromptWaiting(); }, "the name prompt"));
  session().Type("sav" + std::string(kCtrlCKey));
  ExpectCleanExit();
  ExpectBreakAtNamePrompt("sav");
}

TEST_F(FailureTest, AMissingCallersFileGetsItsMessageAtTheBottomAndNothingIsCreated) {
  // The log is deliberately not written. The date is still asked for and answered before the
  // missing file is reported.
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  // Written from row 24, the message and the two line ends after it scroll
  // it up to row 22.
  EXPECT_EQ(session().RowTrimmed(22),
            "File CALLERS file not found.  Make sure it is on default drive");
  EXPECT_TRUE(RowsBlank(1, 21) && RowsBlank(23, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{24, 1}));
  EXPECT_TRUE(Files().empty());
}

TEST_F(FailureTest, ASavedNameThatIsADanglingLinkIsNotFollowed) {
  WriteShortLog();
  std::filesystem::create_symlink("target.log", dir_.PathOf("link.log"));
  // The link's target does not exist, so the name is not refused at the prompt as old.log is; the
  // run ends when the file is to be created. Following the link would have made target.log.
  ASSERT_TRUE(StartAndAnswer("12-01-87", "link.log"));
  ExpectCleanExit();
  ExpectReport(58, 310);
  EXPECT_FALSE(dir_.Exists("target.log"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "link.log"}));
}

TEST_F(FailureTest, ADriveLetterWritesTheSavedFileInItsDirectory) {
  const std::vector<std::string> log = {Call("12-01-87"), Activity(), Call("12-02-87")};
  WriteLog(log);
  // The drive's directory lies outside the run's own folder, so a saved file written to the wrong
  // place shows in one of the two listings.
  TempDir drive_a;
  ExpectSavedFileNamed("");  // nothing but callers.new in the default directory
  ASSERT_TRUE(StartAndAnswer("12-01-87", "a:save.dat", "",
                             {.environment = {{"LOGSNIP_DRIVE_A", drive_a.Path().string()}}}));
  ExpectCleanExit();
  EXPECT_EQ(drive_a.FileNames(), std::vector<std::string>{"save.dat"});
  EXPECT_EQ(BytesOf(drive_a.ReadFile("save.dat")), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "callers.new"}));
}

TEST_F(FailureTest, ADriveWithoutADirectoryIsNotReady) {
  // A directory set for drive B in the caller's environment would make the drive ready and the
  // expected report impossible.
  if (std::getenv("LOGSNIP_DRIVE_B") != nullptr) GTEST_SKIP() << "LOGSNIP_DRIVE_B is set";
  WriteShortLog();
  ASSERT_TRUE(StartAndAnswer("12-01-87", "b:save.dat"));
  ExpectCleanExit();
  ExpectReport(71, 610);
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(FailureTest, CtrlCInTheFirstCopyLeavesTheRecordsWrittenBeforeIt) {
  const std::vector<std::string> log = {Call("12-01-87"), BlankFiller(),    Call("12-01-87"),
                                        Activity(),       Call("12-01-87"), Call("12-01-87"),
                                        Call("12-02-87"), Call("12-02-87")};
  WriteLog(log);
  // The search polls at records 8, 7 and 6 (the cut); the first copy polls
  // at records 1 to 3 and takes Ctrl-C at record 4, which is not written.
  ASSERT_TRUE(StartAndAnswer("12-01-87", "saved.log", Repeat("z", 6) + std::string(kCtrlCKey)));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, 6));
  // The progress counts records read, not written: it shows 3, but the blank filler at record 2 is
  // left out of the file, which holds records 1 and 3.
  EXPECT_EQ(session().RowTrimmed(12), ProgressRow(kSavedHeading, 3));
  EXPECT_TRUE(RowsBlank(13, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{13, 1}));
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0], log[2]}));
  EXPECT_EQ(FileBytes("callers.new"), Bytes{});
}

TEST_F(FailureTest, CtrlCInTheSecondCopyLeavesTheSavedFileWhole) {
  const std::vector<std::string> log = {Call("12-01-87"), Activity(),      Call("12-01-87"),
                                        Call("12-02-87"), Activity(),      Call("12-02-87"),
                                        Activity(),       Call("12-03-87")};
  WriteLog(log);
  // Six polls of the search (records 8 down to 3), three of the first copy,
  // then the second copy polls at records 4 and 5 and takes Ctrl-C at 6.
  ASSERT_TRUE(StartAndAnswer("12-01-87", "saved.log", Repeat("z", 11) + std::string(kCtrlCKey)));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, 3));
  EXPECT_EQ(session().RowTrimmed(12), ProgressRow(kSavedHeading, 3));
  // Here the number runs one ahead of the file. Record 6, the third of this copy, is already
  // counted when Ctrl-C is taken, but only records 4 and 5 are written. In the first copy the
  // count stops at the record before the break.
  EXPECT_EQ(session().RowTrimmed(14), ProgressRow(kNewHeading, 3));
  EXPECT_EQ(session().Cursor(), (Position{15, 1}));
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0], log[1], log[2]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[3], log[4]}));
}

TEST_F(FailureTest, AFileSizeLimitInsideABlockLeavesOnlyTheWholeBlocksBeforeIt) {
  std::vector<std::string> log;
  // The numbered callers make the records differ, so a lost or misplaced one changes the bytes.
  // Twenty records of 64 bytes are 1280 bytes, enough to pass the limit within the first copy.
  for (int i = 0; i < 20; ++i) log.push_back(Call("12-01-87", "CALLER " + std::to_string(i)));
  log.push_back(Call("12-02-87"));
  WriteLog(log);
  // A limit inside the eighth block: 1000 bytes take seven blocks and 104
  // bytes of the eighth, which the failed write must not leave behind.
  ASSERT_TRUE(StartAndAnswer("12-01-87", "saved.log", "", {.file_size_limit = 1000}));
  ExpectCleanExit();
  ExpectReport(61, 390);
  const Bytes saved = FileBytes("saved.log");
  EXPECT_EQ(saved.size() % 128, 0u) << saved.size() << " bytes";
  // Seven blocks of two records are 14 records, or 896 bytes.
  EXPECT_EQ(saved, OutputFile(std::vector<std::string>(log.begin(), log.begin() + 14)));
  EXPECT_EQ(FileBytes("callers.new"), Bytes{});
}

TEST_F(FailureTest, AFileSizeLimitInTheFirstCopyIsADiskFull) {
  std::vector<std::string> log;
  for (int i = 0; i < 20; ++i) log.push_back(Call("12-01-87", "CALLER " + std::to_string(i)));
  log.push_back(Call("12-02-87"));
  WriteLog(log);
  // This limit falls exactly at the end of a block, so the write that fails leaves no part of a
  // block to take back.
  ASSERT_TRUE(StartAndAnswer("12-01-87", "saved.log", "", {.file_size_limit = 1024}));
  ExpectCleanExit();
  ExpectReport(61, 390);
  // Eight blocks of two records fit in 1024 bytes; record 17 did not.
  EXPECT_EQ(FileBytes("saved.log"),
            OutputFile(std::vector<std::string>(log.begin(), log.begin() + 16)));
  EXPECT_EQ(FileBytes("callers.new"), Bytes{});
}

// A drive whose directory is the run's own directory, by its absolute path
// or as "./" (empty: the absolute path).
class SameDirectoryDriveTest : public FailureTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(SameDirectoryDriveTest, RefusesTheNewCallersNameThroughThatDrive) {
  const std::vector<std::string> log = {Call("12-01-87"), Activity(), Call("12-02-87")};
  WriteLog(log);
  // The folder's path is not known when the parameters are listed, so an empty one stands for it
  // and is replaced here.
  const std::string drive_a = *GetParam() == '\0' ? dir_.Path().string() : GetParam();
  Start({.environment = {{"LOGSNIP_DRIVE_A", drive_a}}});
  ASSERT_TRUE(ReachDatePrompt());
  TypeDate("12-01-87");
  // The names differ from callers.new by their drive, yet reach the same file, so the refusal has
  // to hold for the place a name leads to and not just for its text.
  for (const char* name : {"a:callers.new", "A:CALLERS.NEW"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(
        RefuseName(name, "File " + std::string(name) +
                             " is the name of the new CALLERS file.  Give a different name."));
    EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
  }
  // An ordinary name on the same drive is still accepted, and its file lands beside callers.new in
  // the run's folder.
  ASSERT_TRUE(AnswerName("a:saved.log"));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "callers.new", "saved.log"}));
}

INSTANTIATE_TEST_SUITE_P(Directories, SameDirectoryDriveTest, ::testing::Values("", "./"),
                         [](const auto& param_info) {
                           return std::string(*param_info.param == '\0' ? "AbsolutePath"
                                                                        : "DotSlash");
                         });

}  // namespace
}  // namespace logsnip::e2e
