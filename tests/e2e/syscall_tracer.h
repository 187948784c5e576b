// SPDX-License-Identifier: MIT
// Stopping the program under test at an exact system call, so that a
// signal, a resize or a hang-up lands at a known point of a run (after the
// third record written, say) however fast or slow the machine is.
#ifndef LOGSNIP_TESTS_E2E_SYSCALL_TRACER_H_
#define LOGSNIP_TESTS_E2E_SYSCALL_TRACER_H_

#include <sys/ptrace.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace logsnip::e2e {

// A system call of the traced program that has just returned.
struct SystemCall {
  std::uint64_t number = 0;                  // SYS_pwrite64, SYS_pread64, ...
  std::array<std::uint64_t, 6> arguments{};  // as passed
  std::int64_t result = 0;                   // the return value (-errno on failure)
};

// Whether `call`, made by process `pid`, is a successful fsync or
// fdatasync of the file that `path` names now, however the descriptor
// came to be (a file made without a name and linked later shows no name
// of its own to the system).
bool SyncsTheFileOf(pid_t pid, const SystemCall& call, const std::filesystem::path& path);

// Traces a running child of this process with ptrace, system call by
// system call. Attaching stops it; RunUntil lets it run to the end of a
// chosen call and stops it there; Detach (or the destructor) lets it run
// on untraced, and a signal sent while it was stopped is delivered then.
// Signals that arrive while it runs traced are passed on to it.
//
// The traced program is never reaped here: when it ends while traced,
// RunUntil returns false and the end is left to the usual waits.
class SyscallTracer {
 public:
  // Attaches to `pid` and stops it. Throws std::runtime_error when ptrace
  // refuses or the program does not stop within `timeout`.
  explicit SyscallTracer(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Detaches if still attached.
  ~SyscallTracer();
  SyscallTracer(const SyscallTracer&) = delete;
  SyscallTracer& operator=(const SyscallTracer&) = delete;

  // Lets the program run until a system call for which `matches` holds has
  // returned, and leaves it stopped there. False, with a test failure, when
  // the program ended or `timeout` passed first (it is then stopped again).
  bool RunUntil(const std::function<bool(const SystemCall&)>& matches, std::string_view what,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Lets the program run until it enters a system call for which `matches`
  // holds (judged by its number and arguments; `result` is 0 there), makes
  // that call fail with `error` without doing it, and leaves the program
  // stopped right after. False, with a test failure, as RunUntil, and where
  // calls cannot be made to fail (kCanFailCalls).
  bool FailCall(const std::function<bool(const SystemCall&)>& matches, int error,
                std::string_view what,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Lets the program run on, untraced. Does nothing when already detached.
  void Detach();

  // Whether FailCall works on this machine (it rewrites x86-64 registers).
#if defined(__x86_64__)
  static constexpr bool kCanFailCalls = true;
#else
  static constexpr bool kCanFailCalls = false;
#endif

 private:
  // Lets the program run to its next system-call stop, handing it the
  // signals that come meanwhile; `info` tells the stop. False, with a test
  // failure naming `what`, when it ended or the deadline passed first.
  bool NextCallStop(std::chrono::steady_clock::time_point deadline, std::string_view what,
                    std::chrono::milliseconds timeout, __ptrace_syscall_info& info);
  // Waits for the next stop of the program; false when it ended instead or
  // the deadline passed. `status` gets the waitpid status of the stop.
  bool WaitForStop(int& status, std::chrono::steady_clock::time_point deadline);
  // Stops a program that runs traced; false when it did not stop within
  // `timeout` or ended.
  bool Interrupt(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  pid_t pid_;
  bool attached_ = false;
  bool running_ = false;
};

// Whether `call`, made by process `pid`, writes to the file at `path`
// (write or pwrite64 on a descriptor open on it).
bool WritesTo(pid_t pid, const SystemCall& call, const std::filesystem::path& path);
// Whether `call`, made by process `pid`, writes to a file without a name
// (made with O_TMPFILE, not linked yet) in folder `dir`.
bool WritesToUnnamedIn(pid_t pid, const SystemCall& call, const std::filesystem::path& dir);
// Whether `call`, made by process `pid`, reads from the file at `path`
// (read or pread64 on a descriptor open on it).
bool ReadsFrom(pid_t pid, const SystemCall& call, const std::filesystem::path& path);

// Whether `call` writes a frame to the terminal (standard output).
bool IsFrame(const SystemCall& call);
// Longer than the program's frame interval: a program held stopped this
// long draws a frame at its very next progress step.
inline constexpr std::chrono::milliseconds kLongerThanAFrame{200};

// Whether `call`, made by process `pid`, is an fsync or fdatasync of the
// file or directory at `path` that succeeded.
bool SyncsFile(pid_t pid, const SystemCall& call, const std::filesystem::path& path);

// Waits until process `pid` stands stopped (by SIGSTOP); false after
// `timeout`.
bool WaitUntilStopped(pid_t pid, std::chrono::milliseconds timeout);

// Why this process may not trace its children (ptrace refused, as in some
// sandboxes), or nullopt when it may. Found once, with a child of its own.
std::optional<std::string> TracingRefused();

// Whether process `pid` catches `signal_number` with a handler, and whether
// that signal is pending for it, as /proc/<pid>/status tells. False when
// the status cannot be read.
bool SignalCaught(pid_t pid, int signal_number);
bool SignalPending(pid_t pid, int signal_number);
// Whether process `pid` ignores `signal_number` (SigIgn); false when the
// status cannot be read.
bool SignalIgnored(pid_t pid, int signal_number);

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_E2E_SYSCALL_TRACER_H_
