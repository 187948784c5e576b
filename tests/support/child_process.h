// SPDX-License-Identifier: MIT
// Starting and reaping the program under test as a child process.
#ifndef LOGSNIP_TESTS_SUPPORT_CHILD_PROCESS_H_
#define LOGSNIP_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/exit_status.h"

namespace logsnip::e2e {

// Path of the built logsnip executable.
std::string LogsnipBinary();

// What to run and in which surroundings.
struct LaunchSpec {
  // Program to execute; a path, not looked up in PATH.
  std::string program = LogsnipBinary();
  // argv[1] onwards (argv[0] is the program path).
  std::vector<std::string> arguments{};
  // Working directory of the child; empty keeps the test's own.
  std::filesystem::path working_directory{};
  // Variables set in the child on top of the test's environment (a name given
  // here replaces the inherited value). LINES and COLUMNS are never inherited;
  // TERM is xterm-256color unless set here.
  std::vector<std::pair<std::string, std::string>> environment{};
  // RLIMIT_FSIZE in bytes for the child; SIGXFSZ is then ignored in the child,
  // so that a write past the limit fails instead of killing it, unless
  // `ignore_file_size_signal` is false.
  std::optional<rlim_t> file_size_limit{};
  // False leaves SIGXFSZ at its default action under a file_size_limit: a
  // write past the limit kills the child unless it ignores the signal itself.
  bool ignore_file_size_signal = true;
  // When set, the child drops to this user and group (with no supplementary
  // groups) before exec; the test must run as root for that.
  std::optional<std::pair<uid_t, gid_t>> user{};
};

// File descriptors that become the child's standard streams.
struct ChildStreams {
  int input = -1;
  int output = -1;
  int error = -1;
  // When >= 0, a terminal fd made the child's controlling terminal.
  int controlling_terminal = -1;
};

// Forks and executes `launch` with `streams` on fds 0, 1 and 2, in a new
// session, with default signal dispositions and an empty signal mask. All
// other fds of the test must be close-on-exec. Returns the child's pid.
// Throws std::runtime_error when the fork fails or the program cannot be
// executed (the child is then already reaped).
pid_t LaunchChild(const LaunchSpec& launch, const ChildStreams& streams);

// Reaps `pid` without waiting; nullopt while it still runs. `usage`, when
// given, gets the child's resource usage once it is reaped. Throws
// std::runtime_error when waiting fails.
std::optional<ExitStatus> TryReap(pid_t pid, rusage* usage = nullptr);

// Waits until `pid` has ended or `deadline` has passed; nullopt on timeout
// (the child is then left running). `usage` as for TryReap.
std::optional<ExitStatus> ReapBefore(pid_t pid, std::chrono::steady_clock::time_point deadline,
                                     rusage* usage = nullptr);

// Kills `pid` with SIGKILL and reaps it; returns how it ended.
ExitStatus KillAndReap(pid_t pid);

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_SUPPORT_CHILD_PROCESS_H_
