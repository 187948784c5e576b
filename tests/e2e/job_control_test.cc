// SPDX-License-Identifier: MIT
// Job control as a user meets it under a shell: the program runs as a job
// of a small job-control shell (job_shell.cc), is suspended (kill -TSTP,
// or the suspend key) and brought back (fg) in every phase of a run, and
// the run is then finished with its files byte for byte. While it is
// stopped the terminal is as the shell had it; after it is continued the
// whole screen is back. Also: Ctrl-C is still the break key, a job
// continued in the background waits stopped without drawing, the shell's
// file description keeps its flags even when the program is killed, and
// an inherited "ignore SIGHUP" (nohup) is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_fixture.h"
#include "run_phase.h"
#include "screen_snapshot.h"
#include "support/exit_status.h"
#include "support/terminal_settings.h"
#include "syscall_tracer.h"
#include "temp_dir.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Call;
using logsnip::testing::OutputFile;

constexpr int kRecords = 600;
constexpr int kCut = 300;  // the last record of 12-01-87
constexpr std::string_view kCtrlZKey = "\x1a";
// The emulator's cursor shape before anyone sets one: a block.
constexpr int kDefaultShape = 1;

class JobControlTest : public RunTest {
 protected:
  void SetUp() override {
    for (int i = 1; i <= kRecords; ++i) {
      log_.push_back(Call(i <= kCut ? "12-01-87" : "12-02-87", "CALLER " + std::to_string(i)));
    }
    WriteLog(log_);
  }

  void TearDown() override {
    tracer_.reset();
    RunTest::TearDown();
  }

  // Starts logsnip as the job of the job shell.
  PtySession& StartAsJob() {
    return Start({.environment = {{"LOGSNIP_JOB_PROGRAM", LogsnipBinary()},
                                  {"LOGSNIP_JOB_REPORT", ReportPath()}},
                  .program = LOGSNIP_JOB_SHELL});
  }

  std::string ReportPath() const { return report_dir_.PathOf("report").string(); }

  std::vector<std::string> ReportLines() const {
    std::ifstream in(ReportPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // How many report lines begin with `start`.
  int Reported(std::string_view start) const {
    int count = 0;
    for (const std::string& line : ReportLines()) count += line.starts_with(start) ? 1 : 0;
    return count;
  }

  // Reads the screen until the shell has reported `start` `count` times.
  bool WaitForReport(std::string_view start, int count) {
    return session().WaitFor([&] { return Reported(start) >= count; },
                             "the job shell to report \"" + std::string(start) + "\" " +
                                 std::to_string(count) + " times");
  }

  // The job's process id.
  pid_t Job() const {
    for (const std::string& line : ReportLines()) {
      if (line.starts_with("job ")) return std::stoi(line.substr(4));
    }
    return -1;
  }

  // Waits for the whole instruction screen, the cursor placed after it.
  bool WaitForInstructionScreen() {
    return session().WaitFor(
        [&] {
          return session().TextAt(3, 1, kInstructionLine3) && session().Cursor() == Position{4, 1};
        },
        "the instruction screen");
  }

  std::vector<std::string> Records(int first, int last) const {
    return {log_.begin() + (first - 1), log_.begin() + last};
  }

  // Whether the program has moved the cursor below its screen, onto a
  // fresh line, as it does before it stops.
  bool ParkedBelowTheScreen() const {
    return session().Cursor() == Position{25, 1} && session().Transcript().ends_with("\r\n");
  }

  // The terminal while the job is stopped: the shell's settings, the
  // cursor shown in its own shape, in column 1 below the program's screen.
  void ExpectTerminalAsFound() {
    EXPECT_EQ(TermiosDifference(session().TermiosBefore(), session().TermiosNow()), "")
        << "the terminal's settings while the program is stopped";
    EXPECT_TRUE(session().CursorVisible()) << session().ScreenDump();
    EXPECT_EQ(session().CursorShape(), kDefaultShape) << "the cursor's shape as found";
    EXPECT_EQ(session().Cursor(), (Position{25, 1})) << session().ScreenDump();
  }

  // Suspends the job (by `how`: "" for kill -TSTP, else keys to type),
  // checks the terminal while it is stopped, and brings it back with fg.
  void SuspendAndResume(std::string_view keys = "") {
    const int stops = Reported("stopped");
    if (keys.empty()) {
      kill(Job(), SIGTSTP);
    } else {
      session().Type(keys);
    }
    ASSERT_TRUE(WaitForReport("stopped", stops + 1));
    EXPECT_EQ(ReportLines().back(), "stopped " + std::to_string(SIGTSTP));
    // Whatever the program wrote before it stopped is drawn by now.
    ASSERT_TRUE(
        session().WaitFor([&] { return ParkedBelowTheScreen(); }, "the cursor below the screen"));
    ExpectTerminalAsFound();
    session().Signal(SIGCONT);
  }

  // Waits until the terminal shows `state` again.
  bool WaitForState(const ScreenSnapshot& state) {
    return session().WaitFor([&] { return SnapshotOf(session()) == state; },
                             "the whole screen repainted as it was before the suspension");
  }

  // Answers the name and, once it stands there, stops the job with a
  // tracer at the stop of `phase`.
  bool RunTracedTo(Phase phase) {
    if (!TypeNameWithoutEnter("12-01-87")) return false;
    std::this_thread::sleep_for(kLongerThanAFrame);
    const pid_t job = Job();
    tracer_ = std::make_unique<SyscallTracer>(job);
    session().Type(kEnterKey);
    return RunToTheStop(*tracer_, job, dir_, phase);
  }

  void ExpectSplitDone() {
    ExpectCleanExit();
    ExpectSplitScreen(kCut, kCut, kRecords - kCut);
    EXPECT_TRUE(FileBytes("saved.log") == OutputFile(Records(1, kCut))) << "saved.log differs";
    EXPECT_TRUE(FileBytes("callers.new") == OutputFile(Records(kCut + 1, kRecords)))
        << "callers.new differs";
  }

  std::vector<std::string> log_;
  TempDir report_dir_;
  std::unique_ptr<SyscallTracer> tracer_;
};

class SuspendInEveryPhaseTest : public JobControlTest,
                                public ::testing::WithParamInterface<Phase> {};

TEST_P(SuspendInEveryPhaseTest, StopsWithTheTerminalAsFoundAndResumesWithTheWholeScreen) {
  const Phase phase = GetParam();
  if (Traced(phase) && TracingRefused()) GTEST_SKIP() << *TracingRefused();
  StartAsJob();
  switch (phase) {
    case Phase::kInstructions: {
      ASSERT_TRUE(WaitForInstructionScreen());
      const ScreenSnapshot before = SnapshotOf(session());
      SuspendAndResume();
      ASSERT_TRUE(WaitForState(before));
      ASSERT_TRUE(TypeNameWithoutEnter("12-01-87"));
      session().Type(kEnterKey);
      break;
    }
    case Phase::kDateEntry: {
      ASSERT_TRUE(ReachDatePrompt());
      session().Type("12-0");
      ASSERT_TRUE(session().WaitFor(
          [&] {
            return session().Cursor() == Position{15, 54};
          },
          "the typed text"));
      const ScreenSnapshot before = SnapshotOf(session());
      SuspendAndResume();
      ASSERT_TRUE(WaitForState(before));
      session().Type("1-87" + std::string(kEnterKey));
      ASSERT_TRUE(AnswerName("saved.log"));
      break;
    }
    case Phase::kNameEntry: {
      ASSERT_TRUE(ReachDatePrompt());
      TypeDate("12-01-87");
      ASSERT_TRUE(session().WaitFor([&] { return NamePromptWaiting(); }, "the name prompt"));
      // Insert mode on: its taller cursor comes back with the screen.
      session().Type("sav" + std::string(kInsKey));
      ASSERT_TRUE(session().WaitFor(
          [&] {
            return session().Cursor() == Position{17, 42} && session().CursorShape() != 2;
          },
          "the typed text in insert mode"));
      const ScreenSnapshot before = SnapshotOf(session());
      SuspendAndResume();
      ASSERT_TRUE(WaitForState(before));
      session().Type("ed.log" + std::string(kEnterKey));
      break;
    }
    case Phase::kSearch:
    case Phase::kFirstCopy:
    case Phase::kSecondCopy: {
      ASSERT_TRUE(RunTracedTo(phase));
      const std::size_t drawn = session().Transcript().size();
      kill(Job(), SIGTSTP);
      tracer_->Detach();
      ASSERT_TRUE(WaitForReport("stopped", 1));
      ASSERT_TRUE(session().WaitFor(
          [&] {
            return session().Cursor() == Position{25, 1};
          },
          "the cursor below the screen"));
      ExpectTerminalAsFound();
      const std::size_t stopped = session().Transcript().size();
      EXPECT_GT(stopped, drawn);
      session().Signal(SIGCONT);
      // The display cleared and the screen drawn again from the model.
      ASSERT_TRUE(session().WaitFor(
          [&] {
            return session().Transcript().find("\x1b[H\x1b[2J", stopped) != std::string::npos &&
                   session().TextAt(10, 10, kSearchHeading) && RowsBlank(1, 9);
          },
          "the screen repainted after the resume"));
      break;
    }
  }
  ExpectSplitDone();
  EXPECT_EQ(Reported("continued"), 1);
}

INSTANTIATE_TEST_SUITE_P(Phases, SuspendInEveryPhaseTest,
                         ::testing::Values(Phase::kInstructions, Phase::kDateEntry,
                                           Phase::kNameEntry, Phase::kSearch, Phase::kFirstCopy),
                         [](const auto& param_info) { return PhaseName(param_info.param); });

TEST_F(JobControlTest, CtrlZTypedAtTheDatePromptSuspendsAndTheEntryGoesOn) {
  StartAsJob();
  ASSERT_TRUE(ReachDatePrompt());
  session().Type("12");
  ASSERT_TRUE(session().WaitFor(
      [&] {
        return session().Cursor() == Position{15, 52};
      },
      "the typed text"));
  const ScreenSnapshot before = SnapshotOf(session());
  const int bells = session().BellCount();
  SuspendAndResume(kCtrlZKey);
  ASSERT_TRUE(WaitForState(before));
  EXPECT_EQ(session().BellCount(), bells) << "Ctrl-Z is no refused key now";
  session().Type("-01-87" + std::string(kEnterKey));
  ASSERT_TRUE(AnswerName("saved.log"));
  ExpectSplitDone();
}

// Keys typed around Ctrl-Z in one burst: none is lost, none is typed twice.
TEST_F(JobControlTest, KeysTypedAroundCtrlZAreKept) {
  StartAsJob();
  ASSERT_TRUE(ReachDatePrompt());
  session().Type("12-" + std::string(kCtrlZKey) + "01-87");
  ASSERT_TRUE(WaitForReport("stopped", 1));
  ASSERT_TRUE(
      session().WaitFor([&] { return ParkedBelowTheScreen(); }, "the cursor below the screen"));
  session().Signal(SIGCONT);
  ASSERT_TRUE(session().WaitFor(
      [&] {
        return session().RowTrimmed(15) == std::string(kDatePrompt) + "12-01-87" &&
               session().Cursor() == Position{15, 58};
      },
      "all the keys in the field after the resume"));
  session().Type(kEnterKey);
  ASSERT_TRUE(AnswerName("saved.log"));
  ExpectSplitDone();
}

TEST_F(JobControlTest, CtrlZAtTheInstructionScreenSuspendsAndIsNoKey) {
  StartAsJob();
  ASSERT_TRUE(WaitForInstructionScreen());
  const ScreenSnapshot before = SnapshotOf(session());
  SuspendAndResume(kCtrlZKey);
  ASSERT_TRUE(WaitForState(before));
  // Still the instruction screen: the key it waits for has not come.
  EXPECT_FALSE(DatePromptWaiting());
  ASSERT_TRUE(TypeNameWithoutEnter("12-01-87"));
  session().Type(kEnterKey);
  ExpectSplitDone();
}

TEST_F(JobControlTest, CtrlCIsStillTheBreakKey) {
  StartAsJob();
  ASSERT_TRUE(ReachDatePrompt());
  session().Type("12" + std::string(kCtrlCKey));
  ASSERT_TRUE(session().WaitForText(16, 1, "*Break*"));
  ExpectCleanExit();
  EXPECT_EQ(Reported("stopped"), 0);
  ExpectSavedFileNamed("");
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(JobControlTest, AJobContinuedInTheBackgroundWaitsStoppedWithoutDrawing) {
  StartAsJob();
  ASSERT_TRUE(ReachDatePrompt());
  session().Type("12-0");
  ASSERT_TRUE(session().WaitFor(
      [&] {
        return session().Cursor() == Position{15, 54};
      },
      "the typed text"));
  const ScreenSnapshot before = SnapshotOf(session());
  kill(Job(), SIGTSTP);
  ASSERT_TRUE(WaitForReport("stopped", 1));
  ASSERT_TRUE(
      session().WaitFor([&] { return ParkedBelowTheScreen(); }, "the cursor below the screen"));
  const std::size_t stopped = session().Transcript().size();
  // bg: the job runs on in the background, sees it is not in the
  // foreground and stops again (SIGTTOU) before it draws or reads.
  session().Signal(SIGUSR1);
  ASSERT_TRUE(WaitForReport("stopped", 2));
  EXPECT_EQ(ReportLines().back(), "stopped " + std::to_string(SIGTTOU));
  EXPECT_EQ(session().Transcript().size(), stopped) << "nothing drawn from the background";
  ExpectTerminalAsFound();
  session().Signal(SIGCONT);
  ASSERT_TRUE(WaitForState(before));
  session().Type("1-87" + std::string(kEnterKey));
  ASSERT_TRUE(AnswerName("saved.log"));
  ExpectSplitDone();
}

// The shell's file description of the terminal, shared with the program
// through standard input, keeps its flags and SIGIO owner even when the
// program is killed while it runs.
TEST(SharedDescriptionTest, KeepsItsFlagsWhenTheProgramIsKilled) {
  TempDir dir;
  TempDir report_dir;
  const std::string report = report_dir.PathOf("report").string();
  PtySession session({.program = LOGSNIP_JOB_SHELL,
                      .working_directory = dir.Path(),
                      .environment = {{"LOGSNIP_PAUSE_MS", "0"},
                                      {"LOGSNIP_JOB_PROGRAM", LogsnipBinary()},
                                      {"LOGSNIP_JOB_REPORT", report}}});
  ASSERT_TRUE(session.WaitForText(3, 1, kInstructionLine3));
  session.Type("x");
  ASSERT_TRUE(session.WaitFor([&] { return session.TextAt(15, 1, kDatePrompt); }, "the prompt"));
  auto lines = [&] {
    std::ifstream in(report);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  };
  ASSERT_GE(lines().size(), 2u);
  const pid_t job = std::stoi(lines()[1].substr(4));
  kill(job, SIGKILL);
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Killed(SIGKILL));
  const std::vector<std::string> report_lines = lines();
  ASSERT_EQ(report_lines.size(), 4u);
  EXPECT_EQ(report_lines[2], report_lines[0]) << "the flags before and after the program";
  std::istringstream flags_line(report_lines[2].substr(6));
  int flags = 0;
  flags_line >> flags;
  EXPECT_EQ(flags & (O_ASYNC | O_NONBLOCK), 0);
}

// nohup's effect, without its redirections: SIGHUP ignored when the
// program starts stays ignored.
TEST(InheritedHangUpTest, AnIgnoredSigHupStaysIgnored) {
  TempDir dir;
  PtySession session({.program = "/bin/sh",
                      .arguments = {"-c", "trap '' HUP; exec \"$0\"", LogsnipBinary()},
                      .working_directory = dir.Path(),
                      .environment = {{"LOGSNIP_PAUSE_MS", "0"}}});
  ASSERT_TRUE(session.WaitForText(3, 1, kInstructionLine3));
  EXPECT_TRUE(SignalIgnored(session.Pid(), SIGHUP));
  session.Signal(SIGHUP);
  session.Type("x");
  ASSERT_TRUE(session.WaitFor([&] { return session.TextAt(15, 1, kDatePrompt); },
                              "the date prompt: the run goes on"));
  EXPECT_TRUE(SignalIgnored(session.Pid(), SIGHUP));
  session.Type(kCtrlCKey);
  ASSERT_TRUE(session.WaitForText(16, 1, "*Break*"));
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
}

}  // namespace
}  // namespace logsnip::e2e
