// SPDX-License-Identifier: MIT
// The terminal layer as the operator meets it in a real terminal: a display
// larger than the program's screen, Esc typed ahead of other keys, and a
// file-size limit whose signal nobody ignored before the program started.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "support/exit_status.h"
#include "support/pty_session.h"
#include "support/terminal_settings.h"
#include "temp_dir.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Call;
using logsnip::testing::OutputFile;

constexpr std::string_view kInstructionLine1 =
    "This program will split the CALLERS log into two parts.";

// Runs of logsnip with a session of the test's own making.
class TerminalLayerTest : public ::testing::Test {
 protected:
  PtyOptions Logsnip() const {
    return PtyOptions{.working_directory = dir_.Path(), .environment = {{"LOGSNIP_PAUSE_MS", "0"}}};
  }

  // Whether every cell of rows `first_row` to `last_row`, columns
  // `first_column` to `last_column` is blank.
  static bool Blank(const PtySession& session, int first_row, int last_row, int first_column,
                    int last_column) {
    const std::string blanks(static_cast<std::size_t>(last_column - first_column + 1), ' ');
    for (int row = first_row; row <= last_row; ++row) {
      if (session.Text(row, first_column, last_column - first_column + 1) != blanks) return false;
    }
    return true;
  }

  // Waits until the instruction screen stands complete in the top-left 25
  // rows by 80 columns: the three lines, the rest of those rows blank.
  static bool WaitForInstructionScreen(PtySession& session) {
    return session.WaitFor(
        [&] {
          return session.RowTrimmed(1) == kInstructionLine1 &&
                 session.TextAt(3, 1, kInstructionLine3) && Blank(session, 4, 25, 1, 80);
        },
        "the instruction screen, the rest of the 25 rows by 80 columns blank");
  }

  // The run ended with status 0 and left the terminal as it found it.
  static void ExpectCleanEnd(PtySession& session) {
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(TermiosDifference(session.TermiosBefore(), session.TermiosNow()), "")
        << "the terminal's settings after the run";
    EXPECT_TRUE(session.CursorVisible()) << session.ScreenDump();
  }

  TempDir dir_;
};

TEST_F(TerminalLayerTest, ALargerTerminalShowsNothingButTheProgramsScreen) {
  PtyOptions options = Logsnip();
  options.columns = 100;
  options.rows = 30;
  PtySession session(options);
  // What an earlier program left: below the 25 rows, right of the 80
  // columns, and inside them.
  session.InjectOutput("\x1b[28;3Hleft below\x1b[30;95Hend\x1b[2;84Hleft beside\x1b[1;1Hinside");
  ASSERT_TRUE(WaitForInstructionScreen(session));
  EXPECT_TRUE(Blank(session, 26, 30, 1, 100)) << session.ScreenDump();
  EXPECT_TRUE(Blank(session, 1, 25, 81, 100)) << session.ScreenDump();

  // Spoilt again, inside the program's screen too, then resized: the
  // redraw clears the whole display as well.
  session.InjectOutput("\x1b[27;90Hjunk\x1b[2;85Hjunk\x1b[20;5Hjunk");
  session.Resize(30, 110);
  ASSERT_TRUE(WaitForInstructionScreen(session));
  EXPECT_TRUE(Blank(session, 26, 30, 1, 110)) << session.ScreenDump();
  EXPECT_TRUE(Blank(session, 1, 25, 81, 110)) << session.ScreenDump();

  session.Type("x");
  ASSERT_TRUE(session.WaitFor([&] { return session.TextAt(15, 1, kDatePrompt); },
                              "the date prompt at row 15"));
  session.Type(std::string(kCtrlCKey));
  ASSERT_TRUE(session.WaitForText(16, 1, "*Break*"));
  ExpectCleanEnd(session);
  EXPECT_EQ(session.RowTrimmed(1), kInstructionLine1) << "the program end does not clear";
}

TEST_F(TerminalLayerTest, AFileSizeLimitEndsTheRunWithAReportEvenWhenItsSignalWasNotIgnored) {
  std::vector<std::string> log;
  for (int i = 0; i < 20; ++i) log.push_back(Call("12-01-87", "CALLER " + std::to_string(i)));
  log.push_back(Call("12-02-87"));
  std::string callers;
  for (const std::string& record : log) callers += record;
  dir_.WriteFile("callers", callers);
  PtyOptions options = Logsnip();
  options.file_size_limit = 1024;
  options.ignore_file_size_signal = false;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(3, 1, kInstructionLine3));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor([&] { return session.TextAt(15, 1, kDatePrompt); },
                              "the date prompt at row 15"));
  session.Type("12-01-87" + std::string(kEnterKey));
  ASSERT_TRUE(session.WaitFor([&] { return session.TextAt(17, 1, kNamePrompt); },
                              "the name prompt at row 17"));
  session.Type("saved.log" + std::string(kEnterKey));
  ExpectCleanEnd(session);
  EXPECT_EQ(session.RowTrimmed(3), ReportRow(61, 390));
  EXPECT_TRUE(Blank(session, 1, 2, 1, 80) && Blank(session, 4, 25, 1, 80)) << session.ScreenDump();
  // Eight blocks of two records fit in 1024 bytes; record 17 did not.
  EXPECT_EQ(BytesOf(dir_.ReadFile("saved.log")),
            OutputFile(std::vector<std::string>(log.begin(), log.begin() + 16)));
}

class EscTypedAheadTest : public RunTest {};

TEST_F(EscTypedAheadTest, EscFollowedAtOnceByADateBlanksTheFieldAndKeepsTheWholeDate) {
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  session().Type("abc" + std::string(kEscKey) + "01-03-88");
  ASSERT_TRUE(session().WaitFor(
      [&] {
        return session().RowTrimmed(15) == std::string(kDatePrompt) + "01-03-88" &&
               session().Cursor() == Position{15, 58};
      },
      "the field to show \"01-03-88\" with the cursor after it"));
  session().Type(std::string(kCtrlCKey));
  ASSERT_TRUE(session().WaitForText(16, 1, "*Break*"));
  ExpectCleanExit();
}

}  // namespace
}  // namespace logsnip::e2e
