// SPDX-License-Identifier: MIT
#include "support/pty_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "support/terminal_settings.h"

namespace logsnip::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Runs a program on a pseudo-terminal and turns its output into a screen that waits can test.
// ReadOutput moves bytes from the master descriptor into pending_, FeedUntil or FeedAll draws them
// and logs them in transcript_, and SendReplies writes the screen's answers back as input. No
// thread runs behind this, so output stays in the kernel until a call reads it. Once status_ is
// set the child has been reaped, and its pid must not be signalled again.
constexpr std::size_t kMostReadAtOnce = 1 << 16;
constexpr int kCheckEveryMs = 20;

// Clamped at both ends: a deadline already past gives 0, since poll takes a negative timeout as no
// limit. With at_most 20, 500 ms left gives 20 and 7.9 ms left gives 7.
int MillisecondsUntil(Clock::time_point deadline, int at_most) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, at_most));
}

}  // namespace

PtyDriver::PtyDriver(PtyOptions options)
    : options_(std::move(options)), screen_(options_.rows, options_.columns) {
  winsize window{};
  window.ws_row = static_cast<unsigned short>(options_.rows);
  window.ws_col = static_cast<unsigned short>(options_.columns);
  std::optional<termios> initial = options_.initial_termios;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, initial ? &*initial : nullptr, &window) < 0) {
    throw std::runtime_error("openpty failed: " + std::string(strerror(errno)));
  }
  // Close-on-exec keeps the master out of the program; a copy there would hold the terminal open
  // after CloseTerminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // Non-blocking, so that ReadOutput can drain until EAGAIN and WriteInput can turn to pending
  // output when the input queue is full.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) name[0] = '\0';
  slave_name_ = name;

  try {
    termios_before_ = ReadTermios(slave);
    LaunchSpec launch{.program = options_.program,
                      .arguments = options_.arguments,
                      .working_directory = options_.working_directory,
                      .environment = options_.environment,
                      .file_size_limit = options_.file_size_limit,
                      .ignore_file_size_signal = options_.ignore_file_size_signal,
                      .user = options_.user};
    pid_ = LaunchChild(
        launch,
        ChildStreams{
            .input = slave, .output = slave, .error = slave, .controlling_terminal = slave});
  } catch (...) {
    // A constructor that throws runs no destructor, so both descriptors are closed here.
    close(slave);
    close(master_);
    throw;
  }
  // The program's side must hold the last slave descriptors: with this one still open, the master
  // would not report the end of output.
  close(slave);
}

PtyDriver::~PtyDriver() {
  if (!status_) KillAndReap(pid_);
  if (master_ >= 0) close(master_);
}

void PtyDriver::Type(std::string_view bytes) {
  if (!WriteInput(bytes, Clock::now() + options_.timeout)) {
    Fail("could not type " + std::to_string(bytes.size()) + " bytes to the program");
  }
}

void PtyDriver::Signal(int signal_number) {
  if (status_) {
    Fail("cannot send signal " + std::to_string(signal_number) + ": the program has ended");
    return;
  }
  kill(pid_, signal_number);
}

void PtyDriver::Resize(int rows, int columns) {
  FeedAll();
  winsize window{};
  window.ws_row = static_cast<unsigned short>(rows);
  window.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &window);
  screen_.Resize(rows, columns);
}

void PtyDriver::CloseTerminal() {
  if (master_ < 0) return;
  FeedAll();
  close(master_);
  master_ = -1;
  // Makes ReadOutput return at once, so a later WaitForExit goes straight to reaping.
  end_of_output_ = true;
}

bool PtyDriver::WaitFor(const std::function<bool()>& holds, std::string_view what) {
  return WaitFor(holds, what, options_.timeout);
}

bool PtyDriver::WaitFor(const std::function<bool()>& holds, std::string_view what,
                        std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Tested before anything is fed, so a condition that already holds leaves the pending bytes for
  // the next wait.
  if (holds()) return true;
  for (;;) {
    if (FeedUntil(holds)) return true;
    if (end_of_output_) {
      // FeedUntil asks only after a screen change, so a condition on something else, such as a
      // file, gets a last look here.
      if (holds()) return true;
      // Reaped for the report: the screen dump can then tell how the program ended.
      if (!status_) status_ = Reap(Clock::now() + std::chrono::seconds(1));
      Fail("the program closed the terminal before this held: " + std::string(what));
      return false;
    }
    if (Clock::now() >= deadline) {
      Fail("timed out after " + std::to_string(timeout.count()) +
           " ms waiting for: " + std::string(what));
      return false;
    }
    // Sleeps at most kCheckEveryMs. Without new output nothing else would test the condition
    // again; with new output, FeedUntil does it in the next round.
    if (!ReadOutput(MillisecondsUntil(deadline, kCheckEveryMs)) && holds()) return true;
  }
}

bool PtyDriver::WaitForText(int row, int column, std::string_view text) {
  return WaitForText(row, column, text, options_.timeout);
}

bool PtyDriver::WaitForText(int row, int column, std::string_view text,
                            std::chrono::milliseconds timeout) {
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) at -O3 on
  // a chain of operator+ that starts with a literal.
  std::string what = "\"";
  what.append(text).append("\" at row ").append(std::to_string(row));
  what.append(", column ").append(std::to_string(column));
  return WaitFor([&] { return TextAt(row, column, text); }, what, timeout);
}

ExitStatus PtyDriver::WaitForExit() {
  return WaitForExit(options_.timeout);
}

ExitStatus PtyDriver::WaitForExit(std::chrono::milliseconds timeout) {
  if (status_ && end_of_output_) {
    FeedAll();
    return *status_;
  }
  const auto deadline = Clock::now() + timeout;
  while (!end_of_output_) {
    FeedAll();
    if (Clock::now() >= deadline) {
      Fail("timed out after " + std::to_string(timeout.count()) +
           " ms waiting for the program to end");
      status_ = KillAndReap(pid_);
      return *status_;
    }
    ReadOutput(MillisecondsUntil(deadline, kCheckEveryMs));
  }
  FeedAll();
  // Shares the deadline with the reading above: with a 10 second timeout, a program that closes
  // its terminal after 3 seconds has 7 left to exit.
  if (!status_) status_ = Reap(deadline);
  if (!status_) {
    Fail("the terminal was closed but the program still runs");
    status_ = KillAndReap(pid_);
  }
  return *status_;
}

const std::string& PtyDriver::Transcript() const {
  return transcript_;
}

std::string PtyDriver::ScreenDump() const {
  return "program " + (status_ ? status_->Describe() : std::string("running")) + ", " +
         std::to_string(pending_.size() - pending_offset_) + " bytes read but not yet drawn, " +
         screen_.Dump();
}

// The injected bytes skip transcript_, so Transcript and BytesRead still cover only what came from
// the terminal.
void PtyDriver::InjectOutput(std::string_view bytes) {
  FeedAll();
  screen_.Write(bytes);
  SendReplies();
}

pid_t PtyDriver::Pid() const {
  return pid_;
}

const std::optional<ExitStatus>& PtyDriver::Status() const {
  return status_;
}

const termios& PtyDriver::TermiosBefore() const {
  return termios_before_;
}

termios PtyDriver::TermiosNow() const {
  // The constructor closed its slave descriptor, so the terminal is reopened by name; O_NOCTTY
  // keeps it from becoming the caller's controlling terminal.
  int fd = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw std::runtime_error("cannot open " + slave_name_ + ": " + strerror(errno));
  }
  try {
    termios settings = ReadTermios(fd);
    close(fd);
    return settings;
  } catch (...) {
    close(fd);
    throw;
  }
}

// The only place that fills usage_; a program ended through KillAndReap leaves it empty.
std::optional<ExitStatus> PtyDriver::Reap(Clock::time_point deadline) {
  rusage usage{};
  std::optional<ExitStatus> status = ReapBefore(pid_, deadline, &usage);
  if (status) usage_ = usage;
  return status;
}

int PtyDriver::InputWaiting() const {
  int fd = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw std::runtime_error("cannot open " + slave_name_ + ": " + strerror(errno));
  }
  int count = 0;
  const int result = ioctl(fd, FIONREAD, &count);
  close(fd);
  if (result < 0) throw std::runtime_error("FIONREAD failed on " + slave_name_);
  return count;
}

bool PtyDriver::ReadOutput(int wait_ms) {
  if (end_of_output_) return false;
  pollfd ready{.fd = master_, .events = POLLIN, .revents = 0};
  int events = poll(&ready, 1, wait_ms);
  if (events < 0 && errno != EINTR) {
    throw std::runtime_error("poll failed: " + std::string(strerror(errno)));
  }
  if (events <= 0) return false;
  bool any = false;
  char buffer[4096];
  std::size_t total = 0;
  // Bounded so that a program that writes without pause cannot keep a wait from feeding the screen
  // and checking its deadline; 16 full reads of 4096 bytes reach the limit.
  while (total < kMostReadAtOnce) {
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<std::size_t>(got));
      total += static_cast<std::size_t>(got);
      any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    // 0 or EIO: every holder of the terminal's slave side has closed it.
    end_of_output_ = true;
    break;
  }
  return any;
}

bool PtyDriver::FeedUntil(const std::function<bool()>& holds) {
  bool held = false;
  while (pending_offset_ < pending_.size() && !held) {
    char byte = pending_[pending_offset_++];
    transcript_.push_back(byte);
    // The condition runs only when the byte changed the screen; transcript_ already includes that
    // byte by then.
    held = screen_.Feed(byte) && holds();
  }
  if (pending_offset_ == pending_.size()) {
    pending_.clear();
    pending_offset_ = 0;
  }
  SendReplies();
  return held;
}

void PtyDriver::FeedAll() {
  std::string_view rest(pending_);
  rest.remove_prefix(pending_offset_);
  screen_.Write(rest);
  transcript_.append(rest);
  // The view points into pending_, so clearing waits until both uses are done. It also has to come
  // before SendReplies, whose write may read new output into pending_; a later clear would lose
  // it.
  pending_.clear();
  pending_offset_ = 0;
  SendReplies();
}

void PtyDriver::SendReplies() {
  std::string replies = screen_.TakeReplies();
  if (replies.empty() || end_of_output_) return;
  WriteInput(replies, Clock::now() + options_.timeout);
}

bool PtyDriver::WriteInput(std::string_view bytes, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(master_, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return false;
    if (Clock::now() >= deadline) return false;
    // The input queue is full here. The program may itself be stuck writing output, so output is
    // read as well; ReadOutput only queues it, which keeps drawing and replies from nesting inside
    // this write.
    pollfd ready{.fd = master_, .events = POLLIN | POLLOUT, .revents = 0};
    poll(&ready, 1, kCheckEveryMs);
    if ((ready.revents & POLLIN) != 0) ReadOutput(0);
  }
  return true;
}

void PtyDriver::Fail(std::string_view message) const {
  std::string report(message);
  report.append("\n").append(ScreenDump());
  ReportFailure(report);
}

void PtyDriver::ReportFailure(const std::string& message) const {
  std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace logsnip::e2e
