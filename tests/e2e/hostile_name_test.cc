// SPDX-License-Identifier: MIT
// Hostile saved file names through the real binary: control characters,
// 255 characters, "/" and "..", links and directories in the way of the
// saved file and of "callers.new", a directory that refuses new files.
// For each, the exact screen and the files byte for byte (and TearDown
// checks that nothing that existed was changed and nothing else appeared).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace logsnip::e2e {
namespace {

namespace fs = std::filesystem;

using logsnip::testing::Activity;
using logsnip::testing::Call;
using logsnip::testing::OutputFile;

class HostileNameTest : public RunTest {
 protected:
  // A short log cut at its first record by the date 12-01-87.
  std::vector<std::string> ShortLog() const {
    return {Call("12-01-87"), Activity(), Call("12-02-87")};
  }
};

TEST_F(HostileNameTest, ControlCharactersTypedInTheSavedNameAreRefusedWithATone) {
  const std::vector<std::string> log = ShortLog();
  WriteLog(log);
  ExpectSavedFileNamed("save.log");
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  TypeDate("12-01-87");
  ASSERT_TRUE(session().WaitFor([&] { return NamePromptWaiting(); }, "the name prompt"));
  const int bells = session().BellCount();
  // Nine control codes that are no editing key, NUL and line feed among
  // them, each typed after a letter of the name.
  const std::string controls = std::string("\x01\x02\x07\x0b\x0c\x1a\x1f") + '\0' + "\n";
  std::string typed;
  const std::string name = "save.log";
  for (std::size_t i = 0; i < name.size(); ++i) {
    typed += name[i];
    if (i < controls.size()) typed += controls[i];
  }
  typed += controls.substr(name.size());
  // The pictures that code page 437 shows for codes 1 and 127, typed as
  // UTF-8, are no characters the program takes: they are dropped unheard.
  typed += "\u263a\u2302";
  session().Type(typed);
  ASSERT_TRUE(session().WaitFor(
      [&] {
        return session().RowTrimmed(17) == std::string(kNamePrompt) + name &&
               session().BellCount() == bells + 9 && session().Cursor() == Position{17, 47};
      },
      "the name without its control codes and a tone for each"));
  session().Type(kEnterKey);
  ExpectCleanExit();
  EXPECT_EQ(session().BellCount(), bells + 9);
  ExpectSplitScreen(1, 1, 2);
  EXPECT_EQ(FileBytes("save.log"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
}

// A name of 255 characters: `start`, then letters and digits.
std::string LongName(std::string_view start) {
  std::string name(start);
  const std::string_view more = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (std::size_t i = 0; name.size() < 255; ++i) name += more[i % more.size()];
  return name;
}

TEST_F(HostileNameTest, ASavedNameOf255CharactersTakesNoMoreAndIsLookedUpByItsNameField) {
  const std::vector<std::string> log = ShortLog();
  WriteLog(log);
  dir_.WriteFile("ABCDEFGH.IJK", "existing\n");
  ExpectSavedFileNamed("QRSTUVWX.YZa");
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  TypeDate("12-01-87");
  const std::string existing = LongName("ABCDEFGHIJK");
  const int bells = session().BellCount();
  // A 256th character is refused with a tone.
  ASSERT_TRUE(AnswerName(existing + "Z"));
  ASSERT_TRUE(session().WaitFor(
      [&] { return session().TextAt(23, 16, " already exists.") && NamePromptWaiting(); },
      "the refusal of the long name and the name prompt again"));
  EXPECT_EQ(session().BellCount(), bells + 1);
  // The name fills rows 17 to 20; the entry's line end and the trap's put
  // "File " on row 22, the name runs from row 23, and its last 15
  // characters and the text after it end on row 24: the three line ends
  // made on row 24 scroll everything up three rows. The prompt asks again
  // on row 17, where the end of the old name was blanked.
  EXPECT_EQ(session().RowTrimmed(19), "File");
  EXPECT_EQ(session().Row(20), existing.substr(0, 80));
  EXPECT_EQ(session().Row(21), existing.substr(80, 80));
  EXPECT_EQ(session().Row(22), existing.substr(160, 80));
  EXPECT_EQ(session().RowTrimmed(23),
            existing.substr(240) + " already exists.  Give a different name.");
  EXPECT_TRUE(RowsBlank(24, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Row(14), std::string(kNamePrompt) + existing.substr(0, 42));
  EXPECT_EQ(session().Row(15), existing.substr(42, 80));
  EXPECT_EQ(session().Row(16), existing.substr(122, 80));

  ASSERT_TRUE(AnswerName(LongName("QRSTUVWXYZa")));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("QRSTUVWX.YZa"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
}

struct BadPathCase {
  const char* what;
  const char* typed;
  int line;  // 610: refused by the name rules; 310: no file on the host
};

void PrintTo(const BadPathCase& c, std::ostream* out) {
  *out << c.what;
}

class SavedNameWithAPathTest : public HostileNameTest,
                               public ::testing::WithParamInterface<BadPathCase> {};

TEST_P(SavedNameWithAPathTest, EndsWithError64AndCreatesNothingAnywhere) {
  WriteLog(ShortLog());
  fs::create_directory(dir_.PathOf("sub"));
  const bool root_had_x = fs::exists("/x");
  ExpectSavedFileNamed("");
  ASSERT_TRUE(StartAndAnswer("12-01-87", GetParam().typed));
  ExpectCleanExit();
  ExpectReportScreen(64, GetParam().line);
  EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "sub"}));
  EXPECT_TRUE(fs::is_empty(dir_.PathOf("sub")));
  EXPECT_EQ(fs::exists("/x"), root_had_x);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SavedNameWithAPathTest,
    ::testing::Values(BadPathCase{"Slash", "/", 310}, BadPathCase{"Dot", ".", 610},
                      BadPathCase{"DotDot", "..", 610},
                      BadPathCase{"UpAndOver", "../saved.log", 610},
                      // The name field "sub/" with the extension "/x": sub/./x.
                      BadPathCase{"ThroughADirectory", "sub/../x", 310},
                      BadPathCase{"AbsolutePath", "/x", 310}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(HostileNameTest, ASavedNameThatIsALinkToAFileIsRefusedAsExisting) {
  const std::vector<std::string> log = ShortLog();
  WriteLog(log);
  TempDir elsewhere;
  elsewhere.WriteFile("target.log", "keep\n");
  fs::create_symlink(elsewhere.PathOf("target.log"), dir_.PathOf("link.log"));
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  TypeDate("12-01-87");
  ASSERT_TRUE(AnswerName("link.log"));
  ASSERT_TRUE(session().WaitFor(
      [&] {
        return session().RowTrimmed(19) ==
                   "File link.log already exists.  Give a different name." &&
               NamePromptWaiting();
      },
      "the refusal at row 19 and the name prompt again"));
  ASSERT_TRUE(AnswerName("saved.log"));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0]}));
  EXPECT_EQ(elsewhere.ReadFile("target.log"), "keep\n");
}

TEST_F(HostileNameTest, ASavedNameThatIsADirectoryFailsAtLine310) {
  WriteLog(ShortLog());
  fs::create_directory(dir_.PathOf("sub"));
  ExpectSavedFileNamed("");
  ASSERT_TRUE(StartAndAnswer("12-01-87", "sub"));
  ExpectCleanExit();
  ExpectReportScreen(58, 310);
  EXPECT_TRUE(fs::is_empty(dir_.PathOf("sub")));
  EXPECT_EQ(Files(), (std::vector<std::string>{"callers", "sub"}));
}

// What stands under the name "callers.new" that the probe does not take
// for an existing file: the saved file is created, then "callers.new"
// cannot be, and nothing is written.
struct InTheWayCase {
  const char* what;
  std::function<void(const TempDir&)> make;
};

void PrintTo(const InTheWayCase& c, std::ostream* out) {
  *out << c.what;
}

class NewCallersInTheWayTest : public HostileNameTest,
                               public ::testing::WithParamInterface<InTheWayCase> {};

TEST_P(NewCallersInTheWayTest, FailsAtLine320WithTheSavedFileEmpty) {
  WriteLog(ShortLog());
  GetParam().make(dir_);
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  ExpectReportScreen(58, 320);
  EXPECT_EQ(FileBytes("saved.log"), Bytes{});
  EXPECT_FALSE(dir_.Exists("nowhere.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NewCallersInTheWayTest,
    ::testing::Values(InTheWayCase{"Directory",
                                   [](const TempDir& dir) {
                                     fs::create_directory(dir.PathOf("callers.new"));
                                   }},
                      InTheWayCase{"DanglingLink",
                                   [](const TempDir& dir) {
                                     fs::create_symlink("nowhere.log", dir.PathOf("callers.new"));
                                   }}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(HostileNameTest, ANewCallersLinkToAFileIsAnExistingNewCallersFile) {
  WriteLog(ShortLog());
  TempDir elsewhere;
  elsewhere.WriteFile("target.log", "keep\n");
  fs::create_symlink(elsewhere.PathOf("target.log"), dir_.PathOf("callers.new"));
  ExpectSavedFileNamed("");
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, 1));
  EXPECT_EQ(session().RowTrimmed(11), "File CALLERS.NEW already exists.  Remove or move the file");
  EXPECT_TRUE(RowsBlank(1, 9) && RowsBlank(12, 25)) << session().ScreenDump();
  EXPECT_EQ(elsewhere.ReadFile("target.log"), "keep\n");
}

TEST_F(HostileNameTest, ADirectoryThatRefusesNewFilesFailsAtLine310) {
  WriteLog(ShortLog());
  const std::optional<RunOptions> options = Unprivileged();
  if (!options) GTEST_SKIP() << "running as root and there is no user nobody";
  fs::permissions(dir_.Path(), fs::perms(0555));
  ExpectSavedFileNamed("");
  ASSERT_TRUE(StartAndAnswer("12-01-87", "saved.log", "", *options));
  ExpectCleanExit();
  fs::permissions(dir_.Path(), fs::perms(0700));
  ExpectReportScreen(70, 310);
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

}  // namespace
}  // namespace logsnip::e2e
