// SPDX-License-Identifier: MIT
// A program in a pseudo-terminal, its output read by a libvterm screen that
// tests and benchmarks inspect cell by cell. No GoogleTest here: the tests
// use PtySession (pty_session.h), which reports failures to GoogleTest.
#ifndef LOGSNIP_TESTS_SUPPORT_PTY_DRIVER_H_
#define LOGSNIP_TESTS_SUPPORT_PTY_DRIVER_H_

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/emulated_screen.h"
#include "support/exit_status.h"

namespace logsnip::e2e {

// How the session starts. Fields in declaration order, for designated
// initializers: PtyDriver driver({.working_directory = dir.Path()}).
struct PtyOptions {
  // Program to run (a path) and its arguments; logsnip with none by default.
  std::string program = LogsnipBinary();
  std::vector<std::string> arguments{};
  // Working directory of the program; empty keeps the test's own.
  std::filesystem::path working_directory{};
  // Extra environment variables, e.g. {{"LOGSNIP_PAUSE_MS", "0"}}.
  std::vector<std::pair<std::string, std::string>> environment{};
  // RLIMIT_FSIZE in bytes for the program, with SIGXFSZ ignored in it
  // unless ignore_file_size_signal is false (then it has its default action).
  std::optional<rlim_t> file_size_limit{};
  bool ignore_file_size_signal = true;
  // User and group the program runs as (see LaunchSpec::user).
  std::optional<std::pair<uid_t, gid_t>> user{};
  // Size of the terminal window.
  int columns = 80;
  int rows = 25;
  // Settings the terminal starts with; the pty defaults (a cooked terminal
  // with echo and signals) when absent.
  std::optional<termios> initial_termios{};
  // How long a wait may take before it fails. Generous on purpose: waits
  // end as soon as their condition holds.
  std::chrono::milliseconds timeout{10000};
};

// One run of a program on a fresh pseudo-terminal whose slave side is the
// program's stdin, stdout, stderr and controlling terminal (the program leads
// its own session). Everything the program writes goes through a libvterm
// screen of the same size. Output is only read inside the waits (and Type),
// and a wait feeds the screen byte by byte and stops at the first byte after
// which its condition holds, so a screen that is shown only for a moment is
// still seen; bytes after that stay queued for the next wait.
//
// Failures of a wait are handed to ReportFailure with a screen dump and the
// wait returns false. Failures to set the session up throw
// std::runtime_error.
class PtyDriver {
 public:
  // Opens the pty, starts the program, and sets up the screen. Throws
  // std::runtime_error when the pty cannot be opened or the program started.
  explicit PtyDriver(PtyOptions options = {});
  // Kills the program with SIGKILL if it still runs, and reaps it.
  virtual ~PtyDriver();
  PtyDriver(const PtyDriver&) = delete;
  PtyDriver& operator=(const PtyDriver&) = delete;

  // Writes `bytes` to the terminal as if typed (all at once; Ctrl-C is "\x03").
  // Reads pending output meanwhile so that a full pipe cannot block; fails the
  // test when the bytes cannot be written before the timeout.
  void Type(std::string_view bytes);
  // Sends `signal_number` to the program's process.
  void Signal(int signal_number);
  // Changes the window size (the program gets SIGWINCH) and the screen's
  // size; output already read is drawn first at the old size.
  void Resize(int rows, int columns);
  // Closes the master side of the terminal, as a terminal window does when
  // it is closed: the program's terminal hangs up. Output already read is
  // drawn first; nothing more is read, typed or resized afterwards, and the
  // terminal's settings can no longer be read.
  void CloseTerminal();
  // Whether CloseTerminal was called.
  bool TerminalClosed() const { return master_ < 0; }

  // Reads output until `holds()` is true. `what` describes the condition for
  // the failure message. Fails the test (and returns false) when the
  // condition does not hold before the timeout or when the program ends
  // without it holding. Also re-checks the condition every few milliseconds,
  // so conditions on files work too.
  bool WaitFor(const std::function<bool()>& holds, std::string_view what);
  bool WaitFor(const std::function<bool()>& holds, std::string_view what,
               std::chrono::milliseconds timeout);
  // WaitFor(TextAt(row, column, text)).
  bool WaitForText(int row, int column, std::string_view text);
  bool WaitForText(int row, int column, std::string_view text, std::chrono::milliseconds timeout);
  // Reads the rest of the output until the terminal reports end of file (the
  // program and everything it started have closed the terminal), reaps the
  // program and returns how it ended. On timeout the test fails and the
  // program is killed; its status (killed by SIGKILL) is returned.
  ExitStatus WaitForExit();
  ExitStatus WaitForExit(std::chrono::milliseconds timeout);

  // The screen as the program has drawn it so far; the accessors below are
  // shorthands for its members (see EmulatedScreen for their contracts).
  const EmulatedScreen& Screen() const { return screen_; }
  int Rows() const { return screen_.Rows(); }
  int Columns() const { return screen_.Columns(); }
  // Text of a 1-based row, 80 cells as UTF-8, trailing blanks kept.
  std::string Row(int row) const { return screen_.Row(row); }
  std::string RowTrimmed(int row) const { return screen_.RowTrimmed(row); }
  std::string Text(int row, int column, int count) const {
    return screen_.Text(row, column, count);
  }
  std::string Cell(int row, int column) const { return screen_.Cell(row, column); }
  bool TextAt(int row, int column, std::string_view text) const {
    return screen_.TextAt(row, column, text);
  }
  // First and last non-blank columns of a row: the length of what it shows.
  std::optional<std::pair<int, int>> NonBlankExtent(int row) const {
    return screen_.NonBlankExtent(row);
  }
  bool ScreenBlank() const { return screen_.Blank(); }
  Position Cursor() const { return screen_.Cursor(); }
  bool CursorVisible() const { return screen_.CursorVisible(); }
  int CursorShape() const { return screen_.CursorShape(); }
  int BellCount() const { return screen_.BellCount(); }
  bool AltScreenUsed() const { return screen_.AltScreenUsed(); }

  // Every byte drawn on the screen so far, in order.
  const std::string& Transcript() const;
  // How many bytes have been read from the terminal so far, drawn or not.
  std::size_t BytesRead() const { return transcript_.size() + pending_.size() - pending_offset_; }
  // The program's state, the cursor and the rows, for failure messages.
  std::string ScreenDump() const;
  // Draws `bytes` on the screen as if the program had written them (to spoil
  // the screen before testing a redraw, say). Output already read is drawn
  // first.
  void InjectOutput(std::string_view bytes);

  // The program's process id.
  pid_t Pid() const;
  // How the program ended; nullopt until WaitForExit has seen it end.
  const std::optional<ExitStatus>& Status() const;
  // The program's resource usage (CPU time and so on) once it was reaped.
  const std::optional<rusage>& Usage() const { return usage_; }
  // The terminal's settings before the program started.
  const termios& TermiosBefore() const;
  // The terminal's settings now (while the program runs, or after it ended).
  // Throws std::runtime_error when the terminal cannot be opened.
  termios TermiosNow() const;
  // How many typed bytes the terminal holds for the program to read.
  // Throws std::runtime_error when the terminal cannot be opened.
  int InputWaiting() const;

 protected:
  // Reports a failed wait or typing: `message` and the screen dump. Writes
  // them to stderr; PtySession makes them test failures.
  virtual void ReportFailure(const std::string& message) const;

 private:
  // Reads what the terminal has within `wait_ms` into pending_; notes end of
  // file. Returns whether anything was read.
  bool ReadOutput(int wait_ms);
  // ReapBefore(pid_, deadline), keeping the resource usage.
  std::optional<ExitStatus> Reap(std::chrono::steady_clock::time_point deadline);
  // Feeds pending bytes to the screen one at a time until `holds()` is true
  // after a change of the screen; returns whether it held.
  bool FeedUntil(const std::function<bool()>& holds);
  // Feeds all pending bytes.
  void FeedAll();
  // Writes the screen's replies (to status queries) back to the program.
  void SendReplies();
  // Writes `bytes` to the terminal; false when it cannot before `deadline`.
  bool WriteInput(std::string_view bytes, std::chrono::steady_clock::time_point deadline);
  // ReportFailure(`message` and the screen dump).
  void Fail(std::string_view message) const;

  PtyOptions options_;
  int master_ = -1;
  std::string slave_name_;
  termios termios_before_{};
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  std::optional<rusage> usage_;
  bool end_of_output_ = false;

  EmulatedScreen screen_;
  std::string pending_;
  std::size_t pending_offset_ = 0;
  std::string transcript_;
};

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_SUPPORT_PTY_DRIVER_H_
