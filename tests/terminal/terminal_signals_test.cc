// SPDX-License-Identifier: MIT
#include "terminal/terminal_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace logsnip {
namespace {

// Checks that TerminalSignals changes signal actions only while it lives and that its handlers
// record what arrived. Where the earlier action matters, a test sets a known one first, builds
// TerminalSignals in an inner scope, and looks again after that scope closes. Signals are raised
// in the test process itself, whose actions are shared by all the tests, so whatever a test sets
// it must also put back.
extern "C" void IgnoreSignal(int /*signal_number*/) {}

// The handler `signal_number` has now.
void (*HandlerOf(int signal_number))(int) {
  struct sigaction current {};
  // With a null new action, sigaction only reports the current one.
  sigaction(signal_number, nullptr, &current);
  return current.sa_handler;
}

// Sets a handler of the test's own for its lifetime.
class OwnHandler {
 public:
  explicit OwnHandler(int signal_number) : signal_number_(signal_number) {
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number_, &action, &previous_);
  }
  // Must run after any TerminalSignals built later is gone, hence the inner scopes in the tests.
  ~OwnHandler() { sigaction(signal_number_, &previous_, nullptr); }
  OwnHandler(const OwnHandler&) = delete;
  OwnHandler& operator=(const OwnHandler&) = delete;

 private:
  int signal_number_;
  struct sigaction previous_ {};
};

TEST(TerminalSignalsTest, IgnoresTheFileSizeSignalWhileItLivesAndPutsTheOldActionBack) {
  // A handler that is neither SIG_DFL nor SIG_IGN shows a true restore, not a reset to the
  // default.
  const OwnHandler own(SIGXFSZ);
  {
    const TerminalSignals signals;
    EXPECT_EQ(HandlerOf(SIGXFSZ), SIG_IGN)
        << "a write past the file-size limit must fail, not end the process";
  }
  EXPECT_EQ(HandlerOf(SIGXFSZ), IgnoreSignal);
}

TEST(TerminalSignalsTest, PutsEveryReplacedHandlerBack) {
  for (const int signal_number : {SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    const OwnHandler own(signal_number);
    { const TerminalSignals signals; }
    EXPECT_EQ(HandlerOf(signal_number), IgnoreSignal);
  }
}

TEST(TerminalSignalsTest, ABreakLeavesErrnoAsTheInterruptedCodeHadIt) {
  // A pipe is no console: the handler's tone stop on it fails.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  {
    TerminalSignals signals(pipe_fds[1]);
    errno = EDOM;
    std::raise(SIGINT);
    // Copied at once, since the checks below may change errno themselves.
    const int errno_after = errno;
    EXPECT_EQ(errno_after, EDOM);
    // Shows that the handler ran; otherwise errno would be unchanged for no reason.
    EXPECT_TRUE(signals.TakeBreakRequest());
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST(TerminalSignalsTest, KeepsAnInheritedIgnoreOfTheHangUpSignal) {
  const auto before = std::signal(SIGHUP, SIG_IGN);
  {
    TerminalSignals signals;
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    // Still ignored, so nothing is recorded and termination_signal() stays 0.
    std::raise(SIGHUP);
    EXPECT_EQ(signals.termination_signal(), 0);
  }
  EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
  std::signal(SIGHUP, before);
}

TEST(TerminalSignalsTest, HandlesSuspendAndContinueOnlyWithJobControl) {
  {
    TerminalSignals signals;
    EXPECT_EQ(HandlerOf(SIGTSTP), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGCONT), SIG_DFL);
  }
  {
    TerminalSignals signals(-1, -1, true);
    EXPECT_NE(HandlerOf(SIGTSTP), SIG_DFL);
    // Under the default action this would stop the test process.
    std::raise(SIGTSTP);
    EXPECT_TRUE(signals.suspend_requested());
    EXPECT_TRUE(signals.TakeSuspendRequest());
    // The first take cleared the request, so one signal is reported once.
    EXPECT_FALSE(signals.TakeSuspendRequest());
    std::raise(SIGCONT);
    EXPECT_TRUE(signals.continued());
    EXPECT_TRUE(signals.TakeContinued());
    EXPECT_FALSE(signals.continued());
  }
  EXPECT_EQ(HandlerOf(SIGTSTP), SIG_DFL);
  EXPECT_EQ(HandlerOf(SIGCONT), SIG_DFL);
}

}  // namespace
}  // namespace logsnip
