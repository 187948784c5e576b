// SPDX-License-Identifier: MIT
// logsnip_pty_driver: runs logsnip on a fresh 25 x 80 pseudo-terminal as an
// operator would and times the job. It answers the instruction screen, the
// final date and the saved file name as their screens come (read through
// libvterm), notes the moment it sends the Enter that ends the name entry,
// and from then on counts the bytes the terminal receives until the program
// has closed it and ended.
//
// Usage: logsnip_pty_driver DIRECTORY FINAL-DATE SAVED-NAME PROGRAM [ARG...]
//        logsnip_pty_driver --floor DIRECTORY PROGRAM [ARG...]
// PROGRAM is logsnip, or a wrapper that runs it (strace ... logsnip); it
// starts in DIRECTORY with LOGSNIP_PAUSE_MS=0 and TERM=xterm.
// Prints one line:
//   job_us=T terminal_bytes=B max_rss_kb=M status=S
//   row10="..." row12="..." row14="..."
// T from the Enter to the end of the program, M the largest resident set of
// the program (or of its wrapper), S its exit status, the rows as the
// screen shows them at the end. Exits 1 when a screen does not come within
// 30 s or the terminal fails.
//
// With --floor, PROGRAM is "logsnip_floor --after-enter ...": the driver
// waits for its "floor waiting", sends Enter, and times it the same way,
// from the Enter to its end; it prints "job_us=T" and the floor's own line.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr auto kScreenTimeout = std::chrono::seconds(30);

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "logsnip_pty_driver: %s\n", what.c_str());
  std::exit(1);
}

class Session {
 public:
  Session(const char* directory, char** program) {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) Fail("forkpty failed");
    if (pid_ == 0) {
      if (chdir(directory) != 0) _exit(126);
      setenv("LOGSNIP_PAUSE_MS", "0", 1);
      setenv("TERM", "xterm", 1);
      execvp(program[0], program);
      _exit(127);
    }
    vterm_ = vterm_new(kRows, kColumns);
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_reset(screen_, 1);
  }
  ~Session() { vterm_free(vterm_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Reads and draws output until `holds()`; fails after kScreenTimeout.
  void WaitFor(const std::function<bool()>& holds, const std::string& what) {
    const Clock::time_point deadline = Clock::now() + kScreenTimeout;
    while (!holds()) {
      if (Clock::now() > deadline) Fail("no " + what + " on the screen");
      if (!ReadOutput(100)) Fail("the program ended before " + what);
    }
  }

  // Writes `bytes` as typed.
  void Type(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("cannot type");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads what arrives within `wait_ms`; false once the terminal is closed.
  bool ReadOutput(int wait_ms) {
    pollfd output{master_, POLLIN, 0};
    const int ready = poll(&output, 1, wait_ms);
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return ready == 0;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return n < 0 && errno == EINTR;  // EIO: every slave side closed
    bytes_ += static_cast<std::size_t>(n);
    text_.append(buffer, static_cast<std::size_t>(n));
    vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
    return true;
  }

  // Reads until the program has closed the terminal, then reaps it.
  int WaitForEnd(rusage& usage) {
    while (ReadOutput(1000)) {
    }
    int status = 0;
    if (wait4(pid_, &status, 0, &usage) != pid_) Fail("wait4 failed");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Row(int row) const {
    std::string text;
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{.row = row - 1, .col = column}, &cell);
      const uint32_t c = cell.chars[0];
      text += c == 0 ? ' ' : c < 0x80 ? static_cast<char>(c) : '?';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  bool RowStartsWith(int row, std::string_view text) const { return Row(row).starts_with(text); }
  bool CursorAt(int row, int column) const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.row == row - 1 && position.col == column - 1;
  }

  std::size_t bytes() const { return bytes_; }
  // Every byte received since the last reset.
  const std::string& text() const { return text_; }
  void ResetBytes() {
    bytes_ = 0;
    text_.clear();
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::size_t bytes_ = 0;
  std::string text_;
};

// Times the floor program from an Enter to its end.
int RunFloor(char** argv) {
  Session session(argv[0], argv + 1);
  session.WaitFor([&] { return session.text().find("floor waiting") != std::string::npos; },
                  "floor waiting");
  session.ResetBytes();
  const Clock::time_point enter = Clock::now();
  session.Type("\r");
  rusage usage{};
  const int status = session.WaitForEnd(usage);
  const auto job = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - enter);
  const std::size_t at = session.text().find("floor_us=");
  if (status != 0 || at == std::string::npos) Fail("the floor failed: " + session.text());
  std::string floor_line = session.text().substr(at);
  floor_line.erase(floor_line.find_last_not_of("\r\n") + 1);
  std::printf("job_us=%lld %s\n", static_cast<long long>(job.count()), floor_line.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  if (argc >= 4 && std::string_view(argv[1]) == "--floor") return RunFloor(argv + 2);
  if (argc < 5) {
    std::fputs("usage: logsnip_pty_driver DIRECTORY FINAL-DATE SAVED-NAME PROGRAM [ARG...]\n",
               stderr);
    return 2;
  }
  const std::string date = argv[2];
  const std::string name = argv[3];
  Session session(argv[1], argv + 4);

  session.WaitFor([&] { return session.Row(3).find("press any key") != std::string::npos; },
                  "instruction screen");
  session.Type("x");
  session.WaitFor(
      [&] { return session.RowStartsWith(15, "Enter the final date") && session.CursorAt(15, 50); },
      "date prompt");
  session.Type(date + "\r");
  session.WaitFor(
      [&] {
        return session.RowStartsWith(17, "Enter name of the saved CALLERS file:") &&
               session.CursorAt(17, 39);
      },
      "name prompt");
  session.Type(name);
  session.WaitFor([&] { return session.Row(17).ends_with(": " + name); }, "typed name");

  session.ResetBytes();
  const Clock::time_point enter = Clock::now();
  session.Type("\r");
  rusage usage{};
  const int status = session.WaitForEnd(usage);
  const auto job = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - enter);

  std::printf(
      "job_us=%lld terminal_bytes=%zu max_rss_kb=%ld status=%d row10=\"%s\" row12=\"%s\" "
      "row14=\"%s\"\n",
      static_cast<long long>(job.count()), session.bytes(), usage.ru_maxrss, status,
      session.Row(10).c_str(), session.Row(12).c_str(), session.Row(14).c_str());
  return 0;
}
