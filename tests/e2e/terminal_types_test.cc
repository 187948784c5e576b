// SPDX-License-Identifier: MIT
// The program under the terminal types a user may have in TERM: every
// type whose terminfo entry can address the cursor and clear gives the
// same cells as xterm, from the first screen to the last, and the same
// files; the rest are refused with one line on standard error and status
// 2, before anything is sent to the terminal.
#include <gtest/gtest.h>

#include <optional>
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

struct TermCase {
  const char* name;                 // the test's name
  std::optional<std::string> term;  // nullopt: TERM unset
  bool refused;
  const char* refusal;  // a part of the refusal's line
};

// What one run left: the screens it showed at each step and the files.
struct RunRecord {
  std::vector<std::vector<std::string>> screens;
  std::string saved;
  std::string new_callers;
};

std::vector<std::string> Rows(const PtySession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= session.Rows(); ++row) rows.push_back(session.Row(row));
  return rows;
}

PtyOptions OptionsFor(const std::optional<std::string>& term, const TempDir& dir) {
  PtyOptions options{.working_directory = dir.Path(), .environment = {{"LOGSNIP_PAUSE_MS", "0"}}};
  if (term) {
    options.environment.emplace_back("TERM", *term);
  } else {
    options.program = "/usr/bin/env";
    options.arguments = {"-u", "TERM", LogsnipBinary()};
  }
  return options;
}

// A whole run: the instruction screen, the date prompt, the name prompt
// and the end of the split, each screen kept when it is complete.
RunRecord WholeRun(const std::optional<std::string>& term) {
  TempDir dir;
  std::string callers;
  for (int i = 1; i <= 40; ++i) {
    callers += Call(i <= 25 ? "12-01-87" : "12-02-87", "CALLER " + std::to_string(i));
  }
  dir.WriteFile("callers", callers);
  RunRecord record;
  PtySession session(OptionsFor(term, dir));
  auto keep = [&] { record.screens.push_back(Rows(session)); };
  EXPECT_TRUE(session.WaitFor(
      [&] {
        return session.TextAt(3, 1, kInstructionLine3) && session.Cursor() == Position{4, 1};
      },
      "the instruction screen"));
  keep();
  session.Type("x");
  EXPECT_TRUE(session.WaitFor(
      [&] {
        return session.TextAt(15, 1, kDatePrompt) && session.Cursor() == Position{15, 50};
      },
      "the date prompt"));
  keep();
  session.Type("12-01-87\r");
  EXPECT_TRUE(session.WaitFor(
      [&] {
        return session.TextAt(17, 1, kNamePrompt) && session.Cursor() == Position{17, 39};
      },
      "the name prompt"));
  keep();
  session.Type("saved.log\r");
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_EQ(TermiosDifference(session.TermiosBefore(), session.TermiosNow()), "");
  EXPECT_TRUE(session.CursorVisible());
  keep();
  record.saved = dir.ReadFile("saved.log");
  record.new_callers = dir.ReadFile("callers.new");
  return record;
}

class TerminalTypeTest : public ::testing::TestWithParam<TermCase> {};

TEST_P(TerminalTypeTest, GivesXtermsCellsOrARefusal) {
  const TermCase& c = GetParam();
  if (c.refused) {
    TempDir dir;
    dir.WriteFile("callers", Call("12-01-87"));
    PtySession session(OptionsFor(c.term, dir));
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(2));
    EXPECT_EQ(session.Transcript().find('\x1b'), std::string::npos)
        << "nothing but the line reaches the terminal";
    EXPECT_TRUE(session.RowTrimmed(1).starts_with("logsnip: ")) << session.ScreenDump();
    EXPECT_NE(session.RowTrimmed(1).find(c.refusal), std::string::npos) << session.ScreenDump();
    EXPECT_EQ(session.RowTrimmed(2), "") << "one line";
    EXPECT_EQ(TermiosDifference(session.TermiosBefore(), session.TermiosNow()), "");
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
    return;
  }
  const RunRecord reference = WholeRun(std::string("xterm"));
  const RunRecord run = WholeRun(c.term);
  ASSERT_EQ(run.screens.size(), reference.screens.size());
  for (std::size_t i = 0; i < run.screens.size(); ++i) {
    EXPECT_EQ(run.screens[i], reference.screens[i]) << "screen " << i + 1;
  }
  EXPECT_EQ(run.saved, reference.saved);
  EXPECT_EQ(run.new_callers, reference.new_callers);
  EXPECT_FALSE(run.saved.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TerminalTypeTest,
    ::testing::Values(TermCase{"xterm", "xterm", false, ""},
                      TermCase{"xterm256color", "xterm-256color", false, ""},
                      TermCase{"screen", "screen", false, ""},
                      TermCase{"tmux256color", "tmux-256color", false, ""},
                      TermCase{"linux", "linux", false, ""}, TermCase{"vt100", "vt100", false, ""},
                      TermCase{"vt220", "vt220", false, ""}, TermCase{"rxvt", "rxvt", false, ""},
                      TermCase{"dumb", "dumb", true, "lacks cursor addressing"},
                      TermCase{"unset", std::nullopt, true, "TERM is not set"},
                      TermCase{"empty", "", true, "TERM is not set"},
                      TermCase{"unknown", "no-such-terminal", true, "unknown terminal type"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace logsnip::e2e
