// SPDX-License-Identifier: MIT
// logsnip: splits the CALLERS log of the current directory at a final date.
// Takes no arguments; needs a terminal on standard input and output.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "driver/console/console.h"
#include "driver/main_sequence.h"
#include "driver/terminal/terminal_guard.h"
#include "driver/terminal/terminal_session.h"
#include "driver/terminal/terminfo.h"
#include "errors/run_end.h"
#include "log/drives.h"
#include "log/posix_disk.h"

namespace {

// Refuses arguments, streams that are not terminals, a malformed pause and an unsuitable terminal
// type with status 2, all before the session puts the terminal in raw mode. The main sequence then
// runs on a console over that session's terminal and on drives over the disk. An exception unwinds
// these objects before its handler runs, so an error message reaches a restored terminal and the
// status is 1. A termination signal is raised again instead.
constexpr std::chrono::milliseconds kDefaultPause{1000};

// LOGSNIP_PAUSE_MS: the banner's pause in milliseconds, digits only.
std::optional<std::chrono::milliseconds> PauseFromEnvironment() {
  const char* text = std::getenv("LOGSNIP_PAUSE_MS");
  if (text == nullptr) return kDefaultPause;
  const std::string_view digits(text);
  // An empty value is refused, not treated as unset. At most seven digits keep the result within
  // even a 32-bit long; "250" builds up as 2, 25, 250.
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  long milliseconds = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    milliseconds = milliseconds * 10 + (c - '0');
  }
  return std::chrono::milliseconds(milliseconds);
}

}  // namespace

int main(int argc, char** /*argv*/) {
  if (argc > 1) {
    std::fputs("logsnip: takes no arguments; run it in the folder that holds the CALLERS file\n",
               stderr);
    return 2;
  }
  if (!logsnip::StandardStreamsAreTerminals()) {
    std::fputs("logsnip: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  const std::optional<std::chrono::milliseconds> pause = PauseFromEnvironment();
  if (!pause) {
    std::fputs("logsnip: LOGSNIP_PAUSE_MS must be a whole number of milliseconds below 10000000\n",
               stderr);
    return 2;
  }
  if (const std::optional<std::string> refusal = logsnip::TerminalTypeRefusal()) {
    std::fprintf(stderr, "logsnip: %s\n", refusal->c_str());
    return 2;
  }
  try {
    // Declared first and so destroyed last: the terminal stays raw until the console, disk and
    // drives are gone.
    logsnip::TerminalSession session;
    logsnip::Console console(session.terminal());
    logsnip::PosixDisk disk;
    logsnip::Drives drives(disk, logsnip::Drives::DirectoriesFromEnvironment());
    logsnip::MainSequence(console, drives, *pause).Run();
  } catch (const logsnip::TerminationRequested& termination) {
    // The terminal is restored by now; end by the same signal.
    std::signal(termination.signal_number, SIG_DFL);
    std::raise(termination.signal_number);
    // Reached only when the raise did not end the process, as when the signal is blocked; SIGTERM,
    // 15, then gives 143.
    return 128 + termination.signal_number;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "logsnip: %s\n", error.what());
    return 1;
  } catch (...) {
    std::fputs("logsnip: unexpected failure\n", stderr);
    return 1;
  }
  return 0;
}
