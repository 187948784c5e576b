// SPDX-License-Identifier: MIT
// Signals and the terminal in the middle of a run: a termination signal or
// a hang-up during the search and during each copy, a break request
// (SIGINT) during them, and a resize during the search. Each lands at an
// exact point: a system-call tracer stops the program right after a given
// call (the first frame that the search draws, the third record written to
// the saved file, the fifth written to "callers.new"), the signal is sent
// while it stands there, and it runs on untraced. So the records written
// before the signal are known to the record, on any machine. A frame whose
// write the tracer makes fail ends the run as a hang-up. Every run ended
// so leaves the cursor shown below the screen.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_fixture.h"
#include "run_phase.h"
#include "syscall_tracer.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Call;
using logsnip::testing::OutputFile;

constexpr int kRecords = 600;
constexpr int kCut = 300;  // the last record of 12-01-87
// A sanity bound on the CPU time of a program whose terminal was closed:
// far above what a run takes, far below what a spinning one burns before
// the generous wait for its end runs out.
constexpr long kMostCpuMicroseconds = 3'000'000;

// The CPU time, user and system, of a reaped program.
long CpuMicroseconds(const rusage& usage) {
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000L + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

// After a run ended by a signal: the cursor shown in column 1 of a fresh
// line below the program's screen, where the shell's next words go.
void ExpectCursorBelowTheScreen(const PtySession& session) {
  EXPECT_TRUE(session.CursorVisible()) << session.ScreenDump();
  EXPECT_EQ(session.Cursor(), (Position{25, 1})) << session.ScreenDump();
  EXPECT_TRUE(session.Transcript().ends_with("\r\n"));
  EXPECT_EQ(session.RowTrimmed(25), "") << session.ScreenDump();
}

class SignalTest : public RunTest {
 protected:
  // 300 calls of 12-01-87 and 300 of 12-02-87, each its own caller; the
  // final date 12-01-87 cuts the log at record 300.
  void SetUp() override { WriteCalls(kRecords, kCut); }

  // A test that failed while the program stood stopped lets it go first.
  void TearDown() override {
    tracer_.reset();
    RunTest::TearDown();
  }

  // A log of `count` calls, each its own caller, whose last call of
  // 12-01-87 is record `cut`; the rest are of 12-02-87.
  void WriteCalls(int count, int cut) {
    log_.clear();
    for (int i = 1; i <= count; ++i) {
      log_.push_back(Call(i <= cut ? "12-01-87" : "12-02-87", "CALLER " + std::to_string(i)));
    }
    WriteLog(log_);
  }

  std::vector<std::string> Records(int first, int last) const {
    return {log_.begin() + (first - 1), log_.begin() + last};
  }

  // Answers the date and types the name; once the name stands there, stops
  // the program with a tracer, types Enter and lets it run to the stop of
  // `phase` (a traced phase). False (the test has failed) when it does not
  // get there.
  bool RunTracedTo(Phase phase) {
    Start();
    if (!ReachDatePrompt()) return false;
    TypeDate("12-01-87");
    if (!session().WaitFor([&] { return NamePromptWaiting(); }, "the name prompt")) return false;
    session().Type("saved.log");
    if (!session().WaitFor(
            [&] {
              return session().RowTrimmed(17) == std::string(kNamePrompt) + "saved.log" &&
                     session().Cursor() == Position{17, 48};
            },
            "the name typed at row 17")) {
      return false;
    }
    std::this_thread::sleep_for(kLongerThanAFrame);
    tracer_ = std::make_unique<SyscallTracer>(session().Pid());
    session().Type(kEnterKey);
    return RunToTheStop(*tracer_, session().Pid(), dir_, phase);
  }

  // The files as they stand when the run ends at the first poll after the
  // stop of `phase`: whole blocks of the records written before.
  void ExpectFilesAfter(Phase phase) {
    switch (phase) {
      case Phase::kInstructions:
      case Phase::kDateEntry:
      case Phase::kNameEntry: ADD_FAILURE() << "no stop in " << PhaseName(phase); return;
      case Phase::kSearch: EXPECT_EQ(Files(), std::vector<std::string>{"callers"}); return;
      case Phase::kFirstCopy:
        EXPECT_EQ(FileBytes("saved.log"), OutputFile(Records(1, kSavedWritesAtTheStop)));
        EXPECT_EQ(FileBytes("callers.new"), Bytes{});
        break;
      case Phase::kSecondCopy:
        EXPECT_EQ(FileBytes("saved.log"), OutputFile(Records(1, kCut)));
        EXPECT_EQ(FileBytes("callers.new"),
                  OutputFile(Records(kCut + 1, kCut + kNewCallersWritesAtTheStop)));
        break;
    }
    EXPECT_EQ(FileBytes("saved.log").size() % 128, 0u);
    EXPECT_EQ(FileBytes("callers.new").size() % 128, 0u);
  }

  std::vector<std::string> log_;
  std::unique_ptr<SyscallTracer> tracer_;
};

// Runs that stop the program with the tracer; skipped where this process
// may not trace its children.
class TracedSignalTest : public SignalTest {
 protected:
  void SetUp() override {
    if (std::optional<std::string> why = TracingRefused()) GTEST_SKIP() << *why;
    SignalTest::SetUp();
  }
};

struct SignalCase {
  Phase phase;
  int signal_number;
};

std::string CaseName(const SignalCase& c) {
  return PhaseName(c.phase) + sigabbrev_np(c.signal_number);
}

class TerminationSignalTest : public TracedSignalTest,
                              public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminationSignalTest, EndsTheRunByTheSignalWithWholeRecordsWrittenAndTheTerminalRestored) {
  ASSERT_TRUE(RunTracedTo(GetParam().phase));
  session().Signal(GetParam().signal_number);
  tracer_->Detach();
  // The program ends by the same signal once it has closed its files and
  // restored the terminal (TearDown checks the settings and the cursor).
  EXPECT_EQ(session().WaitForExit(), ExitStatus::Killed(GetParam().signal_number));
  ExpectFilesAfter(GetParam().phase);
  ExpectCursorBelowTheScreen(session());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest,
                         ::testing::Values(SignalCase{Phase::kSearch, SIGTERM},
                                           SignalCase{Phase::kSearch, SIGHUP},
                                           SignalCase{Phase::kFirstCopy, SIGTERM},
                                           SignalCase{Phase::kFirstCopy, SIGHUP},
                                           SignalCase{Phase::kSecondCopy, SIGTERM},
                                           SignalCase{Phase::kSecondCopy, SIGHUP}),
                         [](const auto& param_info) { return CaseName(param_info.param); });

// The break request comes as SIGINT (Ctrl-Break from outside) or as Ctrl-C
// typed while the program runs.
struct BreakCase {
  Phase phase;
  bool typed;
};

class BreakTest : public TracedSignalTest, public ::testing::WithParamInterface<BreakCase> {
 protected:
  // Types Ctrl-C while the program stands stopped, and waits until the
  // terminal holds it for the program and, when the program watches its
  // input by SIGIO, until that signal is on its way to it.
  bool TypeCtrlCWhileStopped() {
    session().Type(kCtrlCKey);
    const pid_t pid = session().Pid();
    const bool by_signal = SignalCaught(pid, SIGIO);
    return session().WaitFor(
        [&] { return session().InputWaiting() > 0 && (!by_signal || SignalPending(pid, SIGIO)); },
        "Ctrl-C waiting in the terminal for the program");
  }
};

TEST_P(BreakTest, EndsTheRunAtTheNextPollThroughLine480) {
  const Phase phase = GetParam().phase;
  ASSERT_TRUE(RunTracedTo(phase));
  if (GetParam().typed) {
    ASSERT_TRUE(TypeCtrlCWhileStopped());
  } else {
    session().Signal(SIGINT);
  }
  tracer_->Detach();
  ExpectCleanExit();
  // The poll after the stop takes the break: its record has been read and
  // its number shown, and nothing more happens.
  switch (phase) {
    case Phase::kInstructions:
    case Phase::kDateEntry:
    case Phase::kNameEntry: FAIL() << "no stop in " << PhaseName(phase);
    case Phase::kSearch:
      EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, kRecords));
      EXPECT_TRUE(RowsBlank(1, 9) && RowsBlank(11, 25)) << session().ScreenDump();
      EXPECT_EQ(session().Cursor(), (Position{11, 1}));
      break;
    case Phase::kFirstCopy:
      EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, kCut));
      EXPECT_EQ(session().RowTrimmed(12), ProgressRow(kSavedHeading, kSavedWritesAtTheStop + 1));
      EXPECT_TRUE(RowsBlank(13, 25)) << session().ScreenDump();
      EXPECT_EQ(session().Cursor(), (Position{13, 1}));
      break;
    case Phase::kSecondCopy:
      EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, kCut));
      // The saved file's row shows the number of its last record read.
      EXPECT_EQ(session().RowTrimmed(12), ProgressRow(kSavedHeading, kCut));
      EXPECT_EQ(session().RowTrimmed(14), ProgressRow(kNewHeading, kNewCallersWritesAtTheStop + 1));
      EXPECT_TRUE(RowsBlank(15, 25)) << session().ScreenDump();
      EXPECT_EQ(session().Cursor(), (Position{15, 1}));
      break;
  }
  EXPECT_EQ(session().BellCount(), 0);
  ExpectFilesAfter(phase);
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, BreakTest,
    ::testing::Values(BreakCase{Phase::kSearch, false}, BreakCase{Phase::kFirstCopy, false},
                      BreakCase{Phase::kSecondCopy, false}, BreakCase{Phase::kSearch, true},
                      BreakCase{Phase::kFirstCopy, true}, BreakCase{Phase::kSecondCopy, true}),
    [](const auto& param_info) {
      return PhaseName(param_info.param.phase) + (param_info.param.typed ? "CtrlCTyped" : "SIGINT");
    });

class HangUpTest : public TracedSignalTest, public ::testing::WithParamInterface<Phase> {};

TEST_P(HangUpTest, AClosedTerminalEndsTheRunWithoutHangingOrSpinning) {
  ASSERT_TRUE(RunTracedTo(GetParam()));
  session().CloseTerminal();
  tracer_->Detach();
  // The generous timeout of the harness bounds the wait; the CPU time is a
  // sanity bound against a program that spins on a dead terminal.
  EXPECT_EQ(session().WaitForExit(), ExitStatus::Killed(SIGHUP));
  ASSERT_TRUE(session().Usage().has_value());
  EXPECT_LT(CpuMicroseconds(*session().Usage()), kMostCpuMicroseconds);
  ExpectFilesAfter(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Phases, HangUpTest,
                         ::testing::Values(Phase::kSearch, Phase::kFirstCopy, Phase::kSecondCopy),
                         [](const auto& param_info) { return PhaseName(param_info.param); });

TEST_F(SignalTest, AClosedTerminalEndsTheRunWaitingAtTheNamePrompt) {
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  TypeDate("12-01-87");
  ASSERT_TRUE(session().WaitFor([&] { return NamePromptWaiting(); }, "the name prompt"));
  session().CloseTerminal();
  EXPECT_EQ(session().WaitForExit(), ExitStatus::Killed(SIGHUP));
  ASSERT_TRUE(session().Usage().has_value());
  EXPECT_LT(CpuMicroseconds(*session().Usage()), kMostCpuMicroseconds);
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(SignalTest, ASigintAtTheNamePromptBreaksTheRunBeforeAnyFileIsOpened) {
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  TypeDate("12-01-87");
  ASSERT_TRUE(session().WaitFor([&] { return NamePromptWaiting(); }, "the name prompt"));
  session().Type("sav");
  ASSERT_TRUE(session().WaitFor(
      [&] {
        return session().Cursor() == Position{17, 42};
      },
      "the typed letters at row 17"));
  session().Signal(SIGINT);
  ExpectCleanExit();
  ExpectBreakAtNamePrompt("sav");
}

// The first resize lands in the search, at its first frame; each redraw
// comes with the next frame, which falls in the search or in the first
// copy as the machine's speed has it (a long log keeps frames coming while
// the traced copy runs). Either way the display is cleared and drawn
// whole, and the run goes on to its normal end.
TEST_F(TracedSignalTest, AResizeTo60ColumnsAndBackDuringTheSearchRedrawsAndTheRunGoesOn) {
  constexpr int kLongLog = 32767;
  constexpr int kMiddle = 16384;
  WriteCalls(kLongLog, kMiddle);
  ASSERT_TRUE(RunTracedTo(Phase::kSearch));
  for (int columns : {60, 80}) {
    SCOPED_TRACE(columns);
    const std::size_t drawn = session().Transcript().size();
    session().Resize(25, columns);
    ASSERT_TRUE(tracer_->RunUntil(IsFrame, "the next frame"));
    ASSERT_TRUE(session().WaitFor(
        [&] {
          return session().Transcript().find("\x1b[2J", drawn) != std::string::npos &&
                 session().TextAt(10, 10, kSearchHeading);
        },
        "the display cleared and the search heading drawn again"));
    EXPECT_TRUE(RowsBlank(1, 9)) << session().ScreenDump();
  }
  tracer_->Detach();
  ExpectCleanExit();
  EXPECT_EQ(session().Columns(), 80);
  EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, kMiddle));
  EXPECT_EQ(session().RowTrimmed(12), ProgressRow(kSavedHeading, kMiddle));
  EXPECT_EQ(session().RowTrimmed(14), ProgressRow(kNewHeading, kLongLog - kMiddle));
  EXPECT_TRUE(RowsBlank(1, 9) && RowsBlank(11, 11) && RowsBlank(13, 13) && RowsBlank(15, 25))
      << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{15, 1}));
  EXPECT_TRUE(FileBytes("saved.log") == OutputFile(Records(1, kMiddle))) << "saved.log differs";
  EXPECT_TRUE(FileBytes("callers.new") == OutputFile(Records(kMiddle + 1, kLongLog)))
      << "callers.new differs";
}

// The frame of the date prompt, the first to show the cursor, fails to
// reach the terminal (the call is made to fail without writing): the run
// ends as on SIGHUP, and the cursor is shown below the screen all the same.
class FailedTerminalWriteTest : public TracedSignalTest,
                                public ::testing::WithParamInterface<int> {};

TEST_P(FailedTerminalWriteTest, EndsAsOnSighupWithTheCursorShownBelowTheScreen) {
  if (!SyscallTracer::kCanFailCalls) GTEST_SKIP() << "system calls cannot be made to fail here";
  Start();
  ASSERT_TRUE(session().WaitFor(
      [&] {
        return session().TextAt(3, 1, kInstructionLine3) && session().Cursor() == Position{4, 1};
      },
      "the instruction screen"));
  EXPECT_FALSE(session().CursorVisible());
  tracer_ = std::make_unique<SyscallTracer>(session().Pid());
  session().Type(" ");
  ASSERT_TRUE(tracer_->FailCall(
      [](const SystemCall& c) {
        return (c.number == SYS_write || c.number == SYS_writev) && c.arguments[0] == 1;
      },
      GetParam(), "the frame of the date prompt"));
  tracer_->Detach();
  EXPECT_EQ(session().WaitForExit(), ExitStatus::Killed(SIGHUP));
  EXPECT_EQ(session().Transcript().find(kDatePrompt), std::string::npos)
      << "the failed frame was written";
  ExpectCursorBelowTheScreen(session());
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

INSTANTIATE_TEST_SUITE_P(Errors, FailedTerminalWriteTest, ::testing::Values(EIO, EFAULT, EINVAL),
                         [](const auto& param_info) {
                           return std::string(strerrorname_np(param_info.param));
                         });

// Signals that end a process unless it catches them, besides SIGTERM, SIGHUP
// and SIGQUIT: each ends the run like them, the terminal restored first.
class OtherTerminatingSignalTest : public RunTest, public ::testing::WithParamInterface<int> {};

TEST_P(OtherTerminatingSignalTest, EndsTheRunWithTheTerminalRestored) {
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  session().Signal(GetParam());
  // TearDown checks that the terminal's settings are back and the cursor
  // is shown.
  EXPECT_EQ(session().WaitForExit(), ExitStatus::Killed(GetParam()));
  EXPECT_TRUE(Files().empty());
  ExpectCursorBelowTheScreen(session());
}

INSTANTIATE_TEST_SUITE_P(Signals, OtherTerminatingSignalTest,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPWR),
                         [](const auto& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

}  // namespace
}  // namespace logsnip::e2e
