// SPDX-License-Identifier: MIT
// A run in a window smaller than its screen, to its end: by its last step,
// by SIGTERM, and by its last step after a suspension and fg. The notice
// of the size needed, which such a window shows on its last row, is erased
// whenever the terminal goes back to the shell, that row alone: the shell's
// prompt lands on a clean line, and the rest of the program's screen is
// left as it was drawn. A window of full size shows no notice, and its end
// is as before.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "run_fixture.h"
#include "temp_dir.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Call;

// Where the screens of a run stand: on a display of 80 columns, and on the
// 40-column display of a narrower window (its lines wrap at column 40, and
// its search stops with error 5 at line 230).
struct Layout {
  int instruction_row;              // the row of kInstructionLine3
  int date_row;                     // the last row of the date prompt
  std::string_view date_row_text;   // and its text, trimmed
  Position date_cursor;             // the empty date field
  Position name_cursor;             // the empty name field
  std::map<int, std::string> ends;  // the rows that are not blank at the end
  Position end_cursor;              // where the shell's prompt goes
};

const Layout& LayoutFor(int columns) {
  static const Layout kWide{.instruction_row = 3,
                            .date_row = 15,
                            .date_row_text = "Enter the final date for the saved CALLERS file:",
                            .date_cursor = {15, 50},
                            .name_cursor = {17, 39},
                            .ends = {{10, ProgressRow(kSearchHeading, 1)},
                                     {12, ProgressRow(kSavedHeading, 1)},
                                     {14, ProgressRow(kNewHeading, 1)}},
                            .end_cursor = {15, 1}};
  static const Layout kNarrow{.instruction_row = 5,
                              .date_row = 16,
                              .date_row_text = "RS file:",
                              .date_cursor = {16, 10},
                              .name_cursor = {17, 39},
                              .ends = {{3, ReportRow(5, 230)}},
                              .end_cursor = {5, 1}};
  return columns >= 80 ? kWide : kNarrow;
}

struct WindowCase {
  const char* name;
  int rows;
  int columns;
  std::string_view notice;  // on the window's last row while the run goes on; empty: none
};

enum class Ending { kLastStep, kSigterm, kSuspendAndResume };

struct EndCase {
  WindowCase window;
  Ending ending;
};

constexpr WindowCase k80x24{"80x24", 24, 80, "logsnip needs a window of 80 x 25"};
constexpr WindowCase k60x20{"60x20", 20, 60, "logsnip needs a window of 40 x 25"};
constexpr WindowCase k80x25{"80x25", 25, 80, ""};

std::string CaseName(const EndCase& c) {
  switch (c.ending) {
    case Ending::kLastStep: return std::string(c.window.name) + "LastStep";
    case Ending::kSigterm: return std::string(c.window.name) + "Sigterm";
    case Ending::kSuspendAndResume: return std::string(c.window.name) + "SuspendAndResume";
  }
  return c.window.name;
}

class SmallWindowEndTest : public RunTest, public ::testing::WithParamInterface<EndCase> {
 protected:
  void SetUp() override { WriteLog({Call("12-01-87"), Call("12-02-87")}); }

  const WindowCase& window() const { return GetParam().window; }
  const Layout& layout() const { return LayoutFor(window().columns); }

  // Starts logsnip in the window, as the job of the job shell when
  // `as_job`.
  void StartInWindow(bool as_job) {
    RunOptions options{.rows = window().rows, .columns = window().columns};
    if (as_job) {
      options.environment = {{"LOGSNIP_JOB_PROGRAM", LogsnipBinary()},
                             {"LOGSNIP_JOB_REPORT", ReportPath()}};
      options.program = LOGSNIP_JOB_SHELL;
    }
    Start(options);
  }

  // The last row shows the notice (or, in a window of full size, what the
  // screen has there).
  bool NoticeAsDrawn() const {
    return window().notice.empty() || session().RowTrimmed(window().rows) == window().notice;
  }

  bool AtDatePrompt() const {
    return session().RowTrimmed(layout().date_row) == layout().date_row_text &&
           session().Cursor() == layout().date_cursor && session().CursorVisible() &&
           NoticeAsDrawn();
  }

  bool ReachTheDatePrompt() {
    if (!session().WaitFor(
            [&] {
              return session().TextAt(layout().instruction_row, 1, kInstructionLine3) &&
                     NoticeAsDrawn();
            },
            "the instruction screen and the notice")) {
      return false;
    }
    session().Type("x");
    return session().WaitFor([&] { return AtDatePrompt(); }, "the date prompt and the notice");
  }

  // Answers the date and the name; the run ends by its last step.
  void FinishTheRun() {
    session().Type("12-01-87" + std::string(kEnterKey));
    ASSERT_TRUE(session().WaitFor(
        [&] {
          return session().RowTrimmed(17) == std::string(kNamePrompt).substr(0, 37) &&
                 session().Cursor() == layout().name_cursor;
        },
        "the name prompt"));
    session().Type("saved.log" + std::string(kEnterKey));
    ExpectCleanExit();
  }

  // The rows from `first` to `last` that hold something, as text.
  std::map<int, std::string> NonBlankRows(int first, int last) const {
    std::map<int, std::string> rows;
    for (int row = first; row <= last; ++row) {
      if (session().NonBlankExtent(row)) rows[row] = session().RowTrimmed(row);
    }
    return rows;
  }

  std::string ReportPath() const { return report_dir_.PathOf("report").string(); }

  // The lines of the job shell's report that begin with `start`.
  int Reported(std::string_view start) const {
    std::ifstream in(ReportPath());
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.starts_with(start) ? 1 : 0;
    return count;
  }

  pid_t Job() const {
    std::ifstream in(ReportPath());
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("job ")) return std::stoi(line.substr(4));
    }
    return -1;
  }

  TempDir report_dir_;
};

TEST_P(SmallWindowEndTest, ErasesTheNoticeAloneSoThatThePromptLandsOnACleanLine) {
  const EndCase& c = GetParam();
  const int rows = window().rows;
  StartInWindow(c.ending == Ending::kSuspendAndResume);
  ASSERT_TRUE(ReachTheDatePrompt());

  switch (c.ending) {
    case Ending::kLastStep: FinishTheRun(); break;
    case Ending::kSuspendAndResume: {
      ASSERT_NE(Job(), -1);
      kill(Job(), SIGTSTP);
      ASSERT_TRUE(session().WaitFor([&] { return Reported("stopped") == 1; }, "the job stopped"));
      // While the shell has the terminal, no notice stands beside its prompt.
      ASSERT_TRUE(session().WaitFor(
          [&] {
            return session().Cursor() == Position{rows, 1} &&
                   session().Transcript().ends_with("\r\n");
          },
          "the cursor below the screen"));
      EXPECT_EQ(session().RowTrimmed(rows), "") << session().ScreenDump();
      EXPECT_EQ(session().RowTrimmed(rows - 1), "") << session().ScreenDump();
      EXPECT_TRUE(session().CursorVisible());
      session().Signal(SIGCONT);
      ASSERT_TRUE(session().WaitFor([&] { return Reported("continued") == 1 && AtDatePrompt(); },
                                    "the date prompt and the notice repainted"));
      FinishTheRun();
      break;
    }
    case Ending::kSigterm:
      session().Signal(SIGTERM);
      EXPECT_EQ(session().WaitForExit(), ExitStatus::Killed(SIGTERM));
      break;
  }

  if (window().notice.empty()) {
    EXPECT_EQ(session().Transcript().find("logsnip needs a window"), std::string::npos);
  } else {
    EXPECT_NE(session().Transcript().find(window().notice), std::string::npos)
        << "the notice was drawn";
  }
  EXPECT_TRUE(session().CursorVisible());
  if (c.ending == Ending::kSigterm) {
    // Below the screen on a fresh line, as before: the screen has moved up
    // a row, and the notice's row with it, blank.
    EXPECT_EQ(
        NonBlankRows(layout().date_row - 1, rows),
        (std::map<int, std::string>{{layout().date_row - 1, std::string(layout().date_row_text)}}))
        << session().ScreenDump();
    EXPECT_EQ(session().Cursor(), (Position{rows, 1}));
    EXPECT_TRUE(session().Transcript().ends_with("\r\n"));
  } else {
    EXPECT_EQ(NonBlankRows(1, rows), layout().ends) << session().ScreenDump();
    EXPECT_EQ(session().Cursor(), layout().end_cursor);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SmallWindowEndTest,
    ::testing::Values(EndCase{k80x24, Ending::kLastStep}, EndCase{k80x24, Ending::kSigterm},
                      EndCase{k80x24, Ending::kSuspendAndResume},
                      EndCase{k60x20, Ending::kLastStep}, EndCase{k60x20, Ending::kSigterm},
                      EndCase{k60x20, Ending::kSuspendAndResume},
                      EndCase{k80x25, Ending::kLastStep}, EndCase{k80x25, Ending::kSigterm},
                      EndCase{k80x25, Ending::kSuspendAndResume}),
    [](const auto& param_info) { return CaseName(param_info.param); });

}  // namespace
}  // namespace logsnip::e2e
