// SPDX-License-Identifier: MIT
// logsnip: splits the CALLERS log of the current directory at a final date.
// Without arguments it asks at the terminal (standard input and output);
// with them it does the same split unattended (see logsnip --help).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line.h"
#include "command_line/job_report.h"
#include "command_line/log_listing.h"
#include "command_line/stderr_progress.h"
#include "command_line/unattended_run.h"
#include "console/console.h"
#include "errors/run_end.h"
#include "interactive/main_sequence.h"
#include "log/drives.h"
#include "log/posix_disk.h"
#include "log/posix_processes.h"
#include "terminal/locale_codec.h"
#include "terminal/terminal_guard.h"
#include "terminal/terminal_session.h"
#include "terminal/terminal_signals.h"
#include "terminal/terminfo.h"

namespace {

constexpr std::chrono::milliseconds kDefaultPause{1000};
// What a logger that opened callers just before --replace renamed it is
// given to write its record there.
constexpr std::chrono::milliseconds kSettleTime{100};

// LOGSNIP_PAUSE_MS: the banner's pause in milliseconds, digits only.
std::optional<std::chrono::milliseconds> PauseFromEnvironment() {
  const char* text = std::getenv("LOGSNIP_PAUSE_MS");
  if (text == nullptr) return kDefaultPause;
  const std::string_view digits(text);
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  long milliseconds = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    milliseconds = milliseconds * 10 + (c - '0');
  }
  return std::chrono::milliseconds(milliseconds);
}

// A standard output closed at the start would be taken by the first file
// the job opens. /dev/null opened for reading keeps its number, and a
// write to it fails as on the closed descriptor.
void HoldClosedStandardOutput() {
  if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF) return;
  const int held = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (held < 0 || held == STDOUT_FILENO) return;
  dup2(held, STDOUT_FILENO);
  close(held);
}

// The exit status of a run that did its work and could not tell it.
int FailedWriteStatus(bool replaced) {
  return ToInt(replaced ? logsnip::ExitStatus::kReplacedButFailed : logsnip::ExitStatus::kFailure);
}

// Writes `text` (the usage, the version or the job's report: a dry run's
// only product) to standard output and closes it. As in the GNU tools, a
// write or close that fails fails the run: a message on standard error,
// and in place of 0 exit status 5, or 6 once callers was replaced
// (`replaced`), since 5 says that it was not changed.
int WriteStandardOutput(std::string_view text, int status, bool replaced = false) {
  errno = 0;
  bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  int error = errno;
  if (std::fclose(stdout) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return status;
  std::fprintf(stderr, "logsnip: write error: %s\n", std::strerror(error));
  return status == 0 ? FailedWriteStatus(replaced) : status;
}

// --list: the listing on standard output, a line at a time as it is
// made, closed as WriteStandardOutput closes it; a line that cannot be
// written ends it with exit status 5. A signal that `progress` saw stops
// it with nothing more written or told: the signal into `*stopped_by`.
int ListOnStandardOutput(const std::string& directory, logsnip::Drives& drives,
                         logsnip::Processes& processes, logsnip::StderrProgress& progress,
                         int* stopped_by) {
  int error = 0;
  const logsnip::ListingResult result = logsnip::RunListing(
      directory, drives, processes, [&progress] { return progress.CheckSignals(); },
      [&error](std::string_view line) {
        errno = 0;
        if (std::fwrite(line.data(), 1, line.size(), stdout) == line.size()) return true;
        error = errno;
        return false;
      });
  if (result.stopped_by != 0) {
    *stopped_by = result.stopped_by;
    return 0;
  }
  if (result.write_failed) {
    std::fprintf(stderr, "logsnip: write error: %s\n", std::strerror(error));
    return ToInt(logsnip::ExitStatus::kFailure);
  }
  const int status = WriteStandardOutput("", ToInt(result.status));
  std::fputs(result.message.c_str(), stderr);
  return status;
}

// Today by the machine's clock, in local time (TZ, which the C library
// reads from the time zone files the first time); when the clock cannot
// be read as a local date, the last day that a two-digit year names, so
// that no date is refused for being after it.
logsnip::CalendarDate LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    return {2068, 12, 31};
  }
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The command-line form: the options, then the job with no terminal.
int CommandLineForm(const std::vector<std::string_view>& arguments) {
  HoldClosedStandardOutput();
  // The saved name comes in the locale's character set, as typed text
  // does at the name entry. ASCII is itself in the character set of every
  // locale the system has, so the locale's tables are read only for a name
  // with other bytes.
  const logsnip::CommandLine line =
      logsnip::ParseCommandLine(arguments, LocalToday, [](std::string_view text) {
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
          return std::string(text);
        }
        logsnip::LocaleCodec codec(logsnip::LocaleCodeset());
        return codec.Decode(text);
      });
  switch (line.action) {
    case logsnip::CommandLine::Action::kHelp: return WriteStandardOutput(logsnip::UsageText(), 0);
    case logsnip::CommandLine::Action::kVersion:
      return WriteStandardOutput(logsnip::VersionText(), 0);
    case logsnip::CommandLine::Action::kUsage:
      std::fprintf(stderr, "logsnip: %s\n", line.error.c_str());
      return ToInt(logsnip::ExitStatus::kUsage);
    case logsnip::CommandLine::Action::kRun:
    case logsnip::CommandLine::Action::kList: break;
  }
  const logsnip::UnattendedOptions& options = line.options;
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
    const int system_error = errno;
    const logsnip::ErrorNumber error =
        logsnip::ErrorNumberFromErrno(system_error, logsnip::ErrnoSubject::kDirectory);
    const logsnip::JobFailure failure{
        error, logsnip::JobAction::kOpenFolder, options.directory, "", system_error, "", 0};
    std::fputs(logsnip::FailureLine(logsnip::FailureText(failure, options.directory, "")).c_str(),
               stderr);
    return ToInt(logsnip::ExitStatus::kFailure);
  }
  // A reader of standard output that went away is a write error, reported
  // as any other, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  int stopped_by = 0;
  {
    // Termination signals and SIGINT only set flags, which the job reads.
    logsnip::TerminalSignals signals;
    logsnip::StderrProgress progress(stderr, isatty(STDERR_FILENO) == 1, options.saved, [&] {
      if (int signal_number = signals.termination_signal(); signal_number != 0) {
        return signal_number;
      }
      return signals.break_requested() ? SIGINT : 0;
    });
    {
      logsnip::PosixDisk disk;
      logsnip::PosixProcesses processes;
      logsnip::Drives drives(disk, logsnip::Drives::DirectoriesFromEnvironment());
      if (line.action == logsnip::CommandLine::Action::kList) {
        const int status =
            ListOnStandardOutput(options.directory, drives, processes, progress, &stopped_by);
        if (stopped_by == 0) return status;
      } else {
        const logsnip::UnattendedResult result =
            logsnip::RunUnattended(options, drives, processes, progress, kSettleTime);
        stopped_by = result.stopped_by;
        if (stopped_by == 0) {
          // --quiet: not even the report of a run that went well.
          const std::string_view report = options.quiet ? std::string_view() : result.report;
          int status = WriteStandardOutput(report, ToInt(result.status), result.callers_replaced);
          const bool told =
              std::fputs(result.message.c_str(), stderr) >= 0 && std::fflush(stderr) == 0;
          if (!told && status == 0 && result.callers_replaced) status = FailedWriteStatus(true);
          return status;
        }
      }
    }
    // Stopped by a signal: the job is gone, and its temporary files with it.
    progress.Clear();
  }
  std::fprintf(stderr, "logsnip: SIG%s: stopped by signal %d; no file was written\n",
               sigabbrev_np(stopped_by), stopped_by);
  std::signal(stopped_by, SIG_DFL);
  std::raise(stopped_by);
  return 128 + stopped_by;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    try {
      return CommandLineForm(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "logsnip: %s\n", error.what());
      return ToInt(logsnip::ExitStatus::kFailure);
    }
  }
  if (!logsnip::StandardStreamsAreTerminals()) {
    std::fputs(
        "logsnip: standard input and output must be a terminal; without one, give the date and "
        "the saved name as options (logsnip --help)\n",
        stderr);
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
    logsnip::TerminalSession session;
    logsnip::Console console(session.terminal());
    logsnip::PosixDisk disk;
    logsnip::Drives drives(disk, logsnip::Drives::DirectoriesFromEnvironment());
    logsnip::MainSequence(console, drives, *pause).Run();
  } catch (const logsnip::TerminationRequested& termination) {
    // The terminal is restored by now; end by the same signal.
    std::signal(termination.signal_number, SIG_DFL);
    std::raise(termination.signal_number);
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
