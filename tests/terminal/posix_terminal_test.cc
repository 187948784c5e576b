// SPDX-License-Identifier: MIT
#include "terminal/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/key.h"
#include "console/screen.h"
#include "errors/run_end.h"
#include "support/vt_sequences.h"
#include "terminal/terminal_guard.h"

namespace logsnip {
namespace {

// Holds SIGIO back for its lifetime; what came meanwhile is delivered at
// the end.
class HeldInputSignal {
 public:
  // Saves the mask it finds, so that holds can nest: when TypeAndAwaitInput runs inside a test's
  // own hold, its inner object puts back a mask that still blocks SIGIO.
  HeldInputSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGIO);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  // A pending signal that this unblocks is delivered before sigprocmask returns, so the SIGIO
  // handler has run once the object is gone and a test can poll right away.
  ~HeldInputSignal() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldInputSignal(const HeldInputSignal&) = delete;
  HeldInputSignal& operator=(const HeldInputSignal&) = delete;

 private:
  sigset_t previous_{};
};

// A pseudo-terminal pair: the program's side (`terminal`) and the side a
// terminal emulator would hold (`emulator`).
class Pty {
 public:
  // How long typed bytes and their SIGIO may take to arrive.
  static constexpr std::chrono::seconds kInputTimeout{10};

  // Opens the pair with 25 rows and the given number of columns, since the width that
  // PosixTerminal picks depends on the window size.
  explicit Pty(unsigned short columns = 80) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = columns;
    EXPECT_EQ(openpty(&emulator_, &terminal_, nullptr, nullptr, &size), 0);
    // Output reads until nothing is left; on a blocking descriptor its last read would wait for
    // ever.
    fcntl(emulator_, F_SETFL, fcntl(emulator_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    // HangUp has already closed this side when it is -1. Closing the old number again could hit a
    // descriptor opened since.
    if (emulator_ >= 0) close(emulator_);
    close(terminal_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int terminal() const { return terminal_; }

  // Types `bytes` as the keyboard would.
  void Type(std::string_view bytes) {
    // A failed ASSERT leaves this function alone, not the test, so the caller goes on after it.
    ASSERT_EQ(write(emulator_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Types `bytes` and waits until all of them can be read on the program's
  // side and, when that side is watched by SIGIO, until the SIGIO that
  // announces them has been handled. The kernel makes the bytes readable
  // a moment before it sends the signal, so the signal is held back
  // meanwhile and let in at the end; a SIGIO the caller holds back stays
  // held (pending). Fails the test when either takes longer than
  // kInputTimeout.
  void TypeAndAwaitInput(std::string_view bytes) {
    const HeldInputSignal held;
    Type(bytes);
    const auto deadline = std::chrono::steady_clock::now() + kInputTimeout;
    int waiting = 0;
    // FIONREAD counts all unread bytes, older ones included, so the queue should be empty before
    // the call: with two old bytes waiting and two typed, the loop could end before the new ones
    // are there.
    while (ioctl(terminal_, FIONREAD, &waiting) == 0 &&
           static_cast<std::size_t>(waiting) < bytes.size()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the typed bytes never came";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Without O_ASYNC the kernel sends no SIGIO and the loop below would run into its deadline.
    // This is the case when a test types before it builds its PosixTerminal.
    if ((fcntl(terminal_, F_GETFL) & O_ASYNC) == 0) return;
    for (;;) {
      sigset_t pending;
      sigpending(&pending);
      // Pending is enough: `held` goes away at this return and lets the signal in, unless the
      // caller blocks it as well.
      if (sigismember(&pending, SIGIO) == 1) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no SIGIO told of the typed bytes";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // What the program has written so far and nobody read yet.
  std::string Output() {
    std::string text;
    char buffer[4096];
    for (;;) {
      // An empty queue gives -1 with EAGAIN, which ends the loop like an end of file or an error
      // does. After HangUp the descriptor is -1 and the result is an empty string.
      const ssize_t count = read(emulator_, buffer, sizeof buffer);
      if (count <= 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }
  // Closes the emulator's side, after which writes on the program's side fail with EIO. openpty
  // does not make the pair the controlling terminal of this process, so the kernel sends it no
  // SIGHUP for this.
  void HangUp() {
    close(emulator_);
    emulator_ = -1;
  }

 private:
  int emulator_ = -1;
  int terminal_ = -1;
};

// Sends `signal_number` to this process after `delay`, while a call waits.
class DelayedSignal {
 public:
  // The whole delay goes into tv_nsec, so it must be shorter than a second: 20 ms becomes
  // 20,000,000 ns. A delay of 0 would leave the timer disarmed. it_interval stays zero, so the
  // signal comes once.
  DelayedSignal(int signal_number, std::chrono::milliseconds delay) {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = signal_number;
    EXPECT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer_), 0);
    itimerspec when{};
    when.it_value.tv_nsec = static_cast<long>(delay.count()) * 1000000L;
    EXPECT_EQ(timer_settime(timer_, 0, &when, nullptr), 0);
  }
  // A timer that has not fired yet must go with the object, or its signal would strike a later
  // test.
  ~DelayedSignal() { timer_delete(timer_); }
  DelayedSignal(const DelayedSignal&) = delete;
  DelayedSignal& operator=(const DelayedSignal&) = delete;

 private:
  timer_t timer_{};
};

class PosixTerminalTest : public ::testing::Test {
 protected:
  // guard_ is declared after pty_ because it needs the open descriptor, and it is destroyed first,
  // while the descriptor can still take the old settings. The tests build their PosixTerminal as a
  // local, which goes before both.
  PosixTerminalTest() : guard_(pty_.terminal()) {}

  Pty pty_;
  TerminalGuard guard_;
};

TEST_F(PosixTerminalTest, WaitKeyTakesOneDecodedKeyAtATime) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  // Four keys in one burst. ESC [ A is the up arrow, 0x7F is the erase character of a fresh
  // pseudo-terminal and comes out as backspace (8), and 0x03 is read as a key because the guard
  // has turned ISIG off.
  pty_.Type("a\x1b[A\x7f\x03");
  EXPECT_EQ(terminal.WaitKey(), CharKey('a'));
  EXPECT_EQ(terminal.WaitKey(), ScanKey(scan::kUp));
  EXPECT_EQ(terminal.WaitKey(), CharKey(8));
  EXPECT_EQ(terminal.WaitKey(), CharKey(3));
}

TEST_F(PosixTerminalTest, WaitKeyTurnsALoneEscapeIntoTheEscKey) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  // ESC also starts the sequences of other keys, so WaitKey can tell the Esc key only by the
  // silence that follows it.
  pty_.Type("\x1b");
  EXPECT_EQ(terminal.WaitKey(), CharKey(27));
}

TEST_F(PosixTerminalTest, PollKeyNeverWaitsAndLeavesTheRestQueued) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  EXPECT_EQ(terminal.PollKey(), std::nullopt);
  // PollKey does not wait, so bytes still on their way would look like no key; the test has to
  // know that they are there.
  pty_.TypeAndAwaitInput("xy");
  EXPECT_EQ(terminal.PollKey(), CharKey('x'));
  EXPECT_EQ(terminal.PollKey(), CharKey('y'));
  EXPECT_EQ(terminal.PollKey(), std::nullopt);
}

TEST_F(PosixTerminalTest, PollKeyReadsKeysTypedAheadOfIt) {
  // No SIGIO announces these bytes, as the terminal that asks for the signal does not exist yet.
  // It has to look at the input once without being told.
  pty_.TypeAndAwaitInput("ab");
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  EXPECT_EQ(terminal.PollKey(), CharKey('a'));
  EXPECT_EQ(terminal.PollKey(), CharKey('b'));
  EXPECT_EQ(terminal.PollKey(), std::nullopt);
}

TEST_F(PosixTerminalTest, PollKeyLooksAtTheInputOnlyOnceSigioHasToldOfIt) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  EXPECT_EQ(terminal.PollKey(), std::nullopt);
  {
    // The hold inside TypeAndAwaitInput ends while this one still blocks SIGIO, so the signal
    // stays pending until the end of this block.
    const HeldInputSignal held;
    pty_.TypeAndAwaitInput("k");
    // The byte is there, but no SIGIO has told of it: the polls do not look.
    for (int n = 0; n < 100; ++n) ASSERT_EQ(terminal.PollKey(), std::nullopt);
  }
  // SIGIO is in: the very next poll has the key, and nothing more.
  EXPECT_EQ(terminal.PollKey(), CharKey('k'));
  EXPECT_EQ(terminal.PollKey(), std::nullopt);
}

TEST_F(PosixTerminalTest, PollKeySeesACtrlCTypedWhileItPolls) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  EXPECT_EQ(terminal.PollKey(), std::nullopt);
  // With ISIG off the terminal makes no SIGINT of Ctrl-C; it comes in as the byte 3, by way of
  // SIGIO like other input.
  pty_.TypeAndAwaitInput("\x03");
  EXPECT_EQ(terminal.PollKey(), CharKey(3));
}

TEST_F(PosixTerminalTest, PollKeyReadsMoreBytesThanOneReadTakes) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  EXPECT_EQ(terminal.PollKey(), std::nullopt);
  // One burst, one SIGIO: the bytes past the first read must still come.
  constexpr int kBytes = 1000;
  // The closing "z" marks the end of the burst. A PollKey that forgot the unread rest after its
  // first read would return nothing, end the loop early and leave `keys` below 999.
  pty_.TypeAndAwaitInput(std::string(kBytes - 1, 'a') + "z");
  int keys = 0;
  std::optional<Key> key;
  while ((key = terminal.PollKey()) && *key != CharKey('z')) ++keys;
  EXPECT_EQ(keys, kBytes - 1);
  EXPECT_EQ(key, CharKey('z'));
}

TEST_F(PosixTerminalTest, PollKeyTurnsALoneEscapeIntoTheEscKeyWithNoMoreInput) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  EXPECT_EQ(terminal.PollKey(), std::nullopt);
  pty_.TypeAndAwaitInput("\x1b");
  // Taken once the byte has come but before the first poll can see it, so a delay counted from
  // that poll cannot end before `typed` plus kDefaultEscapeDelay.
  const auto typed = std::chrono::steady_clock::now();
  std::optional<Key> key;
  // The polls return at once, so the loop spins through the escape delay; the ten seconds keep a
  // key that does not come from hanging the test.
  while (!key && std::chrono::steady_clock::now() - typed < std::chrono::seconds(10)) {
    key = terminal.PollKey();
  }
  EXPECT_EQ(key, CharKey(27));
  EXPECT_GE(std::chrono::steady_clock::now() - typed, kDefaultEscapeDelay);
}

TEST_F(PosixTerminalTest, WatchesTheInputBySigioAndPutsItsFlagsAndOwnerBack) {
  // These flags and the owner belong to the open terminal and the handler to the process, so they
  // would outlive the PosixTerminal if it did not put them back.
  const int flags_before = fcntl(pty_.terminal(), F_GETFL);
  const int owner_before = fcntl(pty_.terminal(), F_GETOWN);
  struct sigaction action_before {};
  sigaction(SIGIO, nullptr, &action_before);
  {
    PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                           {.sequences = testing::VtSequences()});
    EXPECT_NE(fcntl(pty_.terminal(), F_GETFL) & O_ASYNC, 0);
    // The kernel sends SIGIO to the owner of the descriptor, so O_ASYNC without the right owner
    // would tell this process nothing.
    EXPECT_EQ(fcntl(pty_.terminal(), F_GETOWN), getpid());
  }
  EXPECT_EQ(fcntl(pty_.terminal(), F_GETFL), flags_before);
  EXPECT_EQ(fcntl(pty_.terminal(), F_GETOWN), owner_before);
  struct sigaction action_after {};
  sigaction(SIGIO, nullptr, &action_after);
  EXPECT_EQ(action_after.sa_handler, action_before.sa_handler);
}

TEST_F(PosixTerminalTest, AHangUpWhilePollingEndsTheRunAsSighupAtTheNextFrame) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  Screen screen;
  terminal.Show(screen, Refresh::kNow);
  // From here on a write to the terminal fails, and that must surface as a termination request
  // with the number of SIGHUP.
  pty_.HangUp();
  // What the search does: a number, a frame when due, a poll, over and over.
  const auto start = std::chrono::steady_clock::now();
  int signal_number = 0;
  for (int n = 0; signal_number == 0; ++n) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) break;
    // The digit changes in each round so that a frame that is due has something to write. An
    // unchanged screen gives an empty frame, and no write could fail.
    screen.PutCell(10, 51, static_cast<std::uint8_t>('0' + n % 10));
    try {
      terminal.Show(screen, Refresh::kWhenDue);
      terminal.PollKey();
    } catch (const TerminationRequested& request) {
      // Either call above may be the one that notices the hang-up; the number it reports also ends
      // the loop.
      signal_number = request.signal_number;
    }
  }
  EXPECT_EQ(signal_number, SIGHUP);
}

TEST_F(PosixTerminalTest, WaitKeyEndsOnABreakRequestAndLeavesItPending) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  // The timer fires 20 ms later, when WaitKey is expected to be waiting. SIGINT asks for a break
  // and not for the end of the run, so the wait returns no key and does not throw.
  const DelayedSignal interrupt(SIGINT, std::chrono::milliseconds(20));
  EXPECT_EQ(terminal.WaitKey(), std::nullopt);
  // Taking the request clears it, hence true once and false after that.
  EXPECT_TRUE(terminal.TakeBreakRequest());
  EXPECT_FALSE(terminal.TakeBreakRequest());
}

TEST_F(PosixTerminalTest, EveryCallThrowsOnceATerminationSignalArrived) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  // raise returns only after the handler has run, so the request is on record before the first
  // call below.
  std::raise(SIGHUP);
  const Screen screen;
  // Each call gets its own try block, since a throw would skip the calls after it. The request is
  // not used up by being reported: all five calls throw for the one signal.
  auto expect_hang_up = [](auto call) {
    try {
      call();
      ADD_FAILURE() << "no TerminationRequested";
    } catch (const TerminationRequested& request) {
      EXPECT_EQ(request.signal_number, SIGHUP);
    }
  };
  expect_hang_up([&] { terminal.Show(screen, Refresh::kNow); });
  expect_hang_up([&] { terminal.PollKey(); });
  expect_hang_up([&] { terminal.WaitKey(); });
  // Even a pause of no length has to report the request.
  expect_hang_up([&] { terminal.Pause(std::chrono::milliseconds(0)); });
  expect_hang_up([&] { terminal.Bell(); });
}

TEST_F(PosixTerminalTest, ATerminationSignalEndsAPauseAndAWaitAtOnce) {
  {
    PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                           {.sequences = testing::VtSequences()});
    const DelayedSignal terminate(SIGTERM, std::chrono::milliseconds(20));
    // The hour is far longer than the test may take, so only the signal can end the pause in time.
    EXPECT_THROW(terminal.Pause(std::chrono::hours(1)), TerminationRequested);
  }
  {
    // A fresh terminal, because the first one keeps throwing for its SIGTERM and could not show
    // that SIGQUIT ends a wait.
    PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                           {.sequences = testing::VtSequences()});
    const DelayedSignal quit(SIGQUIT, std::chrono::milliseconds(20));
    EXPECT_THROW(terminal.WaitKey(), TerminationRequested);
  }
}

TEST_F(PosixTerminalTest, PutsThePreviousSignalHandlersBack) {
  // Signal handlers belong to the process, so one left installed would stay in force for the tests
  // that follow.
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  {
    PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                           {.sequences = testing::VtSequences()});
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(PosixTerminalTest, AHangUpEndsTheRunAsSighup) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  // No signal is raised here: WaitKey itself has to notice that the other side is gone and report
  // it as SIGHUP.
  pty_.HangUp();
  try {
    terminal.WaitKey();
    ADD_FAILURE() << "no TerminationRequested";
  } catch (const TerminationRequested& request) {
    EXPECT_EQ(request.signal_number, SIGHUP);
  }
}

TEST_F(PosixTerminalTest, ShowsFramesAndRingsTheBellAfterThem) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  Screen screen;
  screen.Print("Hello");
  terminal.Show(screen, Refresh::kNow);
  terminal.Bell();
  const std::string output = pty_.Output();
  EXPECT_NE(output.find("Hello"), std::string::npos);
  // The bell is the last byte, so it follows the frame and does not overtake it.
  EXPECT_EQ(output.back(), '\a');
  terminal.Show(screen, Refresh::kNow);
  // Nothing changed since the last frame, so even an immediate refresh sends no bytes.
  EXPECT_EQ(pty_.Output(), "");
}

TEST_F(PosixTerminalTest, CoalescesFramesWhileTheProgramRunsOn) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  Screen screen;
  terminal.Show(screen, Refresh::kNow);
  pty_.Output();
  std::string output;
  constexpr int kUpdates = 10000;
  for (int n = 0; n < kUpdates; ++n) {
    // Changes one cell and leaves the cursor alone, so a frame that draws it holds one move to
    // 5;5, and counting those moves counts the frames.
    screen.PutCell(5, 5, static_cast<std::uint8_t>('0' + n % 10));
    terminal.Show(screen, Refresh::kWhenDue);
    // Nobody else reads the emulator's side. Left unread, the output could fill the terminal's
    // buffer and block the next write for good.
    output += pty_.Output();
  }
  terminal.Show(screen, Refresh::kNow);
  output += pty_.Output();
  int frames = 0;
  for (std::size_t at = output.find("\x1b[5;5H"); at != std::string::npos;
       at = output.find("\x1b[5;5H", at + 1)) {
    ++frames;
  }
  EXPECT_GE(frames, 1);
  // Fewer than 1000 frames for 10,000 updates: most updates must be folded into a later frame.
  EXPECT_LT(frames, kUpdates / 10);
  // The last update reached the display.
  const std::size_t last = output.rfind("\x1b[5;5H");
  ASSERT_NE(last, std::string::npos);
  // The move ESC [ 5 ; 5 H is six bytes long, so the drawn digit stands at `last` + 6. The last
  // update has n = 9999, which gives '9'.
  EXPECT_EQ(output[last + 6], '0' + (kUpdates - 1) % 10);
}

TEST_F(PosixTerminalTest, DrawsEverythingAgainWhenResizedDuringAWait) {
  PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                         {.sequences = testing::VtSequences()});
  Screen screen;
  screen.Locate(25, 1);
  screen.Print("bottom");
  terminal.Show(screen, Refresh::kNow);
  // Drops the first frame, which clears the display as well; left in, it would satisfy the checks
  // below without any redraw.
  pty_.Output();
  // The window keeps its size; the signal alone has to bring the full redraw. The key typed next
  // lets WaitKey return.
  std::raise(SIGWINCH);
  pty_.Type("k");
  EXPECT_EQ(terminal.WaitKey(), CharKey('k'));
  const std::string output = pty_.Output();
  EXPECT_NE(output.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(output.find("\x1b[25;1Hbottom"), std::string::npos);
}

// How the run ends after a frame that hid the cursor: a termination
// signal, or nothing (the end of a run that finished). Only a run ended by
// a signal leaves the cursor below the screen, on a fresh line.
struct RunEndCase {
  const char* what;
  int signal_number;  // 0: none
  // What is written after the frame up to the end of the terminal's life, compared byte for byte:
  // the cursor shown, and after a signal also a move to row 25 and a new line.
  std::string last_bytes;
};

void PrintTo(const RunEndCase& c, std::ostream* out) {
  *out << c.what;
}

class PosixTerminalEndTest : public PosixTerminalTest,
                             public ::testing::WithParamInterface<RunEndCase> {};

TEST_P(PosixTerminalEndTest, ShowsTheCursorAndBelowTheScreenOnlyAfterASignal) {
  {
    PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), pty_.terminal(),
                           {.sequences = testing::VtSequences()});
    Screen screen;
    screen.Print("12-2");
    terminal.Show(screen, Refresh::kNow);
    // Drops the frame, so that only the closing bytes are left to compare.
    pty_.Output();
    if (GetParam().signal_number != 0) {
      std::raise(GetParam().signal_number);
      EXPECT_THROW(terminal.WaitKey(), TerminationRequested);
    }
  }
  // Read after the block, because the terminal writes its closing bytes as it is destroyed.
  EXPECT_EQ(pty_.Output(), GetParam().last_bytes);
}

INSTANTIATE_TEST_SUITE_P(Ends, PosixTerminalEndTest,
                         ::testing::Values(RunEndCase{"Finished", 0, "\x1b[?25h"},
                                           RunEndCase{"Sigterm", SIGTERM,
                                                      "\x1b[?25h\x1b[25;1H\r\n"},
                                           RunEndCase{"Sighup", SIGHUP, "\x1b[?25h\x1b[25;1H\r\n"}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

// A descriptor whose writes fail, and the error they fail with.
struct FailingOutputCase {
  const char* what;
  // Called inside the test, which closes the descriptor it returns; a negative result fails the
  // test.
  std::function<int()> open;
};

void PrintTo(const FailingOutputCase& c, std::ostream* out) {
  *out << c.what;
}

class FailedTerminalWriteTest : public PosixTerminalTest,
                                public ::testing::WithParamInterface<FailingOutputCase> {};

// The frame that would show the cursor fails to reach the terminal: the
// run ends as on SIGHUP, and the end shows the cursor below the screen.
TEST_P(FailedTerminalWriteTest, EndsAsOnSighupAndStillShowsTheCursorBelowTheScreen) {
  // The terminal writes to a descriptor of its own, so the test can swap what is behind that
  // number while input still comes from the pseudo-terminal.
  const int output = dup(pty_.terminal());
  ASSERT_GE(output, 0);
  {
    PosixTerminal terminal(guard_.erase_char(), pty_.terminal(), output,
                           {.sequences = testing::VtSequences()});
    Screen screen;
    screen.Print("Enter the final date: ");
    terminal.Show(screen, Refresh::kNow);
    pty_.Output();
    const int failing = GetParam().open();
    ASSERT_GE(failing, 0);
    // dup2 puts the failing file behind the number that the terminal already holds, so its next
    // write fails without its being told of the change.
    ASSERT_EQ(dup2(failing, output), output);
    close(failing);
    screen.Print("1");
    // The first frame hid the cursor. This one would set its style and show it, and none of that
    // arrives.
    screen.SetCursorVisible(true);
    try {
      terminal.Show(screen, Refresh::kNow);
      ADD_FAILURE() << "no TerminationRequested";
    } catch (const TerminationRequested& request) {
      EXPECT_EQ(request.signal_number, SIGHUP);
    }
    // The pseudo-terminal has to be back before the block ends, or the closing bytes of the
    // destructor would be lost as well.
    ASSERT_EQ(dup2(pty_.terminal(), output), output);
  }
  close(output);
  // Nothing of the failed frame is here. The style is reset too, although setting it never
  // arrived, since after a failed write the terminal's state is unknown.
  EXPECT_EQ(pty_.Output(), "\x1b[0 q\x1b[?25h\x1b[25;1H\r\n");
}

// Returns the program's side of a pair whose emulator is gone. The caller has to close it; -1
// means that no pair could be opened.
int HungUpTerminal() {
  int emulator = -1;
  int terminal = -1;
  if (openpty(&emulator, &terminal, nullptr, nullptr, nullptr) != 0) return -1;
  close(emulator);
  return terminal;  // writes fail with EIO
}

// The writes fail in three ways: EIO from the hung-up terminal, EINVAL from a timer, which cannot
// be written, and EBADF from a descriptor open for reading. The run must end alike for them.
INSTANTIATE_TEST_SUITE_P(
    Outputs, FailedTerminalWriteTest,
    ::testing::Values(
        FailingOutputCase{"HungUpTerminalEio", HungUpTerminal},
        FailingOutputCase{"TimerEinval", [] { return timerfd_create(CLOCK_MONOTONIC, 0); }},
        FailingOutputCase{"ReadOnlyEbadf", [] { return open("/dev/null", O_RDONLY); }}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST(PosixTerminalWidthTest, IsEightyFromEightyColumnsOnAndFortyBelow) {
  struct Row {
    unsigned short columns;
    int width;
  };
  // 79 and 80 are the two sides of the edge; 132 shows that a wider window is not used in full.
  for (const Row row : {Row{80, 80}, Row{132, 80}, Row{79, 40}, Row{40, 40}}) {
    Pty pty(row.columns);
    PosixTerminal terminal(127, pty.terminal(), pty.terminal(),
                           {.sequences = testing::VtSequences()});
    EXPECT_EQ(terminal.Width(), row.width) << row.columns << " columns";
  }
}

TEST(TerminalGuardTest, SetsRawModeAndRestoresTheSettingsWritingNothing) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.terminal(), &before), 0);
  {
    TerminalGuard guard(pty.terminal());
    EXPECT_EQ(guard.erase_char(), before.c_cc[VERASE]);
    termios raw{};
    ASSERT_EQ(tcgetattr(pty.terminal(), &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    // Without output processing a line feed does not return to column 1, so what is sent in raw
    // mode needs its own carriage return.
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    // With VMIN at 1 a read waits for at least one byte instead of returning empty.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.terminal(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
  // The cursor is the renderer's to give back (Renderer::Leave).
  EXPECT_EQ(pty.Output(), "");
}

TEST(TerminalGuardTest, WithJobControlKeepsOnlyTheSuspendKeysSignal) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.terminal(), &before), 0);
  TerminalGuard guard(pty.terminal(), true);
  termios raw{};
  ASSERT_EQ(tcgetattr(pty.terminal(), &raw), 0);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  // When the suspend key raises its signal, the terminal would otherwise throw away the input
  // still queued.
  EXPECT_NE(raw.c_lflag & NOFLSH, 0u) << "keys typed before the suspend key are kept";
  // ISIG is on for the suspend key, which would also turn Ctrl-C into SIGINT. With the slot
  // disabled the byte 3 comes through as a key.
  EXPECT_EQ(raw.c_cc[VINTR], _POSIX_VDISABLE) << "Ctrl-C stays the break key";
  EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE) << "Ctrl-\\ stays a key";
  EXPECT_EQ(raw.c_cc[VSUSP], before.c_cc[VSUSP]) << "the user's suspend key";
  // Release puts back the settings found at the start and Retake sets raw mode again, the
  // job-control variant included, on the same guard.
  guard.Release();
  termios released{};
  ASSERT_EQ(tcgetattr(pty.terminal(), &released), 0);
  EXPECT_EQ(released.c_lflag, before.c_lflag);
  guard.Retake();
  termios again{};
  ASSERT_EQ(tcgetattr(pty.terminal(), &again), 0);
  EXPECT_EQ(again.c_lflag, raw.c_lflag);
}

TEST(TerminalGuardTest, RefusesWhatIsNotATerminal) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // A pipe has no terminal settings to read. The constructor throws, so no destructor runs and the
  // pipe stays the test's to close.
  EXPECT_THROW(TerminalGuard{pipe_ends[0]}, std::runtime_error);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
}  // namespace logsnip
