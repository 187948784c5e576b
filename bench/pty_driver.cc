// SPDX-License-Identifier: MIT
// logsnip_pty_driver: runs logsnip on a fresh 25 x 80 pseudo-terminal as an
// operator would (through the tests' pseudo-terminal driver) and times the
// job. It answers the instruction screen, the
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

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_driver.h"

namespace {

using logsnip::e2e::ExitStatus;
using logsnip::e2e::Position;
using logsnip::e2e::PtyDriver;
using logsnip::e2e::PtyOptions;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kScreenTimeout{30000};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "logsnip_pty_driver: %s\n", what.c_str());
  std::exit(1);
}

// `program` as a path: as given when it holds a "/", else the first
// executable of that name on PATH.
std::string ProgramPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return std::filesystem::absolute(program).string();
  const char* path = std::getenv("PATH");
  std::string_view dirs = path == nullptr ? "/usr/bin:/bin" : path;
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(0, colon)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
  }
  Fail("no program " + program + " on PATH");
}

// Starts `program` (argv-like, ending at argc) in `directory` on a fresh
// 25 x 80 pseudo-terminal, without pauses.
PtyOptions OptionsFor(const char* directory, char** program, char** end) {
  PtyOptions options;
  options.program = ProgramPath(program[0]);
  options.arguments.assign(program + 1, end);
  options.working_directory = directory;
  options.environment = {{"LOGSNIP_PAUSE_MS", "0"}, {"TERM", "xterm"}};
  options.columns = 80;
  options.rows = 25;
  options.timeout = kScreenTimeout;
  return options;
}

// Waits for `holds`; ends the driver when it does not come.
void WaitFor(PtyDriver& driver, const std::function<bool()>& holds, const std::string& what) {
  if (!driver.WaitFor(holds, what)) Fail("no " + what + " on the screen");
}

// The exit status as a shell gives it.
int ShellStatus(const ExitStatus& status) {
  return status.exited ? status.code : 128 + status.signal;
}

// Times the floor program from an Enter to its end.
int RunFloor(int argc, char** argv) {
  PtyDriver driver(OptionsFor(argv[0], argv + 1, argv + argc));
  WaitFor(
      driver, [&] { return driver.Transcript().find("floor waiting") != std::string::npos; },
      "floor waiting");
  const std::size_t before = driver.Transcript().size();
  const Clock::time_point enter = Clock::now();
  driver.Type("\r");
  const ExitStatus status = driver.WaitForExit();
  const auto job = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - enter);
  const std::string text = driver.Transcript().substr(before);
  const std::size_t at = text.find("floor_us=");
  if (ShellStatus(status) != 0 || at == std::string::npos) Fail("the floor failed: " + text);
  std::string floor_line = text.substr(at);
  floor_line.erase(floor_line.find_last_not_of("\r\n") + 1);
  std::printf("job_us=%lld %s\n", static_cast<long long>(job.count()), floor_line.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  try {
    if (argc >= 4 && std::string_view(argv[1]) == "--floor") return RunFloor(argc - 2, argv + 2);
    if (argc < 5) {
      std::fputs("usage: logsnip_pty_driver DIRECTORY FINAL-DATE SAVED-NAME PROGRAM [ARG...]\n",
                 stderr);
      return 2;
    }
    const std::string date = argv[2];
    const std::string name = argv[3];
    PtyDriver driver(OptionsFor(argv[1], argv + 4, argv + argc));

    WaitFor(
        driver, [&] { return driver.Row(3).find("press any key") != std::string::npos; },
        "instruction screen");
    driver.Type("x");
    WaitFor(
        driver,
        [&] {
          return driver.Row(15).starts_with("Enter the final date") &&
                 driver.Cursor() == Position{15, 50};
        },
        "date prompt");
    driver.Type(date + "\r");
    WaitFor(
        driver,
        [&] {
          return driver.Row(17).starts_with("Enter name of the saved CALLERS file:") &&
                 driver.Cursor() == Position{17, 39};
        },
        "name prompt");
    driver.Type(name);
    WaitFor(
        driver, [&] { return driver.RowTrimmed(17).ends_with(": " + name); }, "typed name");

    const std::size_t before = driver.BytesRead();
    const Clock::time_point enter = Clock::now();
    driver.Type("\r");
    const ExitStatus status = driver.WaitForExit();
    const auto job = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - enter);
    const long max_rss = driver.Usage() ? driver.Usage()->ru_maxrss : 0;

    std::printf(
        "job_us=%lld terminal_bytes=%zu max_rss_kb=%ld status=%d row10=\"%s\" row12=\"%s\" "
        "row14=\"%s\"\n",
        static_cast<long long>(job.count()), driver.BytesRead() - before, max_rss,
        ShellStatus(status), driver.RowTrimmed(10).c_str(), driver.RowTrimmed(12).c_str(),
        driver.RowTrimmed(14).c_str());
    return 0;
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}
