// SPDX-License-Identifier: MIT
#include "syscall_tracer.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace logsnip::e2e {

// Drives another process through ptrace, stopping it at chosen system calls, making a call fail,
// and telling what a call did to which file. The constructor attaches and halts the program;
// RunUntil and FailCall then resume it from stop to stop through NextCallStop, which waits in
// WaitForStop, and leave it halted when they succeed. The flags attached_ and running_ carry the
// state between these calls, and Detach lets the program go. The free predicates judge a finished
// call by its number, its result and the caller's /proc descriptor links, so they need the
// descriptor still open.
bool SyncsTheFileOf(pid_t pid, const SystemCall& call, const std::filesystem::path& path) {
  if ((call.number != SYS_fsync && call.number != SYS_fdatasync) || call.result != 0) return false;
  struct stat synced {};
  struct stat named {};
  const std::string fd =
      "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(call.arguments[0]);
  // Device and inode identify the file itself, so a descriptor opened under another name still
  // matches, provided `path` exists by now.
  return stat(fd.c_str(), &synced) == 0 && stat(path.c_str(), &named) == 0 &&
         synced.st_dev == named.st_dev && synced.st_ino == named.st_ino;
}

namespace {

using Clock = std::chrono::steady_clock;

// Stops are usually a few microseconds apart: yield this often before
// sleeping between looks.
constexpr int kYieldsBeforeSleeping = 2000;
// PTRACE_O_TRACESYSGOOD sets bit 7 in the signal of a system call stop: 5 | 128 = 133, which a
// real SIGTRAP (5) cannot be confused with.
constexpr int kSyscallStop = SIGTRAP | 0x80;

long Trace(__ptrace_request request, pid_t pid, void* address, void* data) {
  return ptrace(request, pid, address, data);
}

// ptrace takes the signal to deliver in its pointer-sized data argument; 0 delivers none.
void* SignalData(int signal_number) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(signal_number));
}

// The file that descriptor `fd` of process `pid` is open on.
std::filesystem::path OpenFile(pid_t pid, std::uint64_t fd) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink(
      "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
  return error ? std::filesystem::path() : target;
}

// `path` is resolved first because the kernel's link shows the real location, without symbolic
// links. A failed call touches no file.
bool OnFile(pid_t pid, const SystemCall& call, const std::filesystem::path& path) {
  if (call.result < 0) return false;
  std::error_code error;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
  return !error && OpenFile(pid, call.arguments[0]) == wanted;
}

// Whether `signal_number` is set in the hexadecimal signal masks of the
// lines of /proc/<pid>/status that begin with one of `fields`.
bool InStatusMask(pid_t pid, int signal_number, std::initializer_list<std::string_view> fields) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // Signal n is bit n - 1: SIGTERM, 15, gives 1 << 14 = 0x4000.
  const std::uint64_t bit = std::uint64_t{1} << (signal_number - 1);
  std::string line;
  while (std::getline(status, line)) {
    for (std::string_view field : fields) {
      if (line.starts_with(field) &&
          (std::stoull(line.substr(field.size()), nullptr, 16) & bit) != 0) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

SyscallTracer::SyscallTracer(pid_t pid, std::chrono::milliseconds timeout) : pid_(pid) {
  // With EXITKILL the program is killed if the tracing process ends without detaching.
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL;
  if (Trace(PTRACE_SEIZE, pid_, nullptr, reinterpret_cast<void*>(options)) != 0) {
    throw std::runtime_error("PTRACE_SEIZE failed: " + std::string(strerror(errno)));
  }
  // PTRACE_SEIZE does not stop the program, so it counts as running until Interrupt has halted it.
  attached_ = true;
  running_ = true;
  if (!Interrupt(timeout)) {
    // A constructor that throws gets no destructor call, so the attachment is undone here.
    Detach();
    throw std::runtime_error("the traced program did not stop within " +
                             std::to_string(timeout.count()) + " ms");
  }
}

SyscallTracer::~SyscallTracer() {
  Detach();
}

bool SyscallTracer::RunUntil(const std::function<bool(const SystemCall&)>& matches,
                             std::string_view what, std::chrono::milliseconds timeout) {
  if (!attached_) {
    ADD_FAILURE() << "not tracing: cannot run until " << what;
    return false;
  }
  // One deadline covers all the stops on the way, so a program that makes many calls cannot
  // prolong the wait.
  const Clock::time_point deadline = Clock::now() + timeout;
  // Kept outside the loop: the number and arguments come at the entry stop, the result only at the
  // exit stop that follows.
  SystemCall call;
  for (;;) {
    __ptrace_syscall_info info{};
    if (!NextCallStop(deadline, what, timeout, info)) return false;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      call.number = info.entry.nr;
      for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        call.arguments[i] = info.entry.args[i];
      }
    } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
      call.result = info.exit.rval;
      // The program is halted while `matches` runs, so its /proc entries can be read as the call
      // left them.
      if (matches(call)) return true;
    }
  }
}

bool SyscallTracer::FailCall(const std::function<bool(const SystemCall&)>& matches, int error,
                             std::string_view what, std::chrono::milliseconds timeout) {
  if (!attached_ || !kCanFailCalls) {
    ADD_FAILURE() << "cannot make " << what << " fail";
    return false;
  }
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    __ptrace_syscall_info info{};
    if (!NextCallStop(deadline, what, timeout, info)) return false;
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    SystemCall call;
    call.number = info.entry.nr;
    for (std::size_t i = 0; i < call.arguments.size(); ++i) call.arguments[i] = info.entry.args[i];
    // This is the entry stop: the call has not run and no result has been read, so `matches` must
    // decide by number and arguments.
    if (matches(call)) break;
  }
#if defined(__x86_64__)
  // No call number: the kernel skips the call; its result is then set.
  user_regs_struct registers{};
  Trace(PTRACE_GETREGS, pid_, nullptr, &registers);
  registers.orig_rax = ~0ULL;
  Trace(PTRACE_SETREGS, pid_, nullptr, &registers);
  // Run on to the exit stop before setting the result, since the kernel stores its own result for
  // the skipped call on the way there.
  for (;;) {
    __ptrace_syscall_info info{};
    if (!NextCallStop(deadline, what, timeout, info)) return false;
    if (info.op == PTRACE_SYSCALL_INFO_EXIT) break;
  }
  Trace(PTRACE_GETREGS, pid_, nullptr, &registers);
  // The kernel reports an error as a negative number: for ENOSPC, 28, rax becomes -28, which the C
  // library turns into -1 and errno 28.
  registers.rax = static_cast<unsigned long long>(-static_cast<long long>(error));
  Trace(PTRACE_SETREGS, pid_, nullptr, &registers);
  return true;
#else
  (void)error;
  return false;
#endif
}

bool SyscallTracer::NextCallStop(Clock::time_point deadline, std::string_view what,
                                 std::chrono::milliseconds timeout, __ptrace_syscall_info& info) {
  int pass_on = 0;
  for (;;) {
    Trace(PTRACE_SYSCALL, pid_, nullptr, SignalData(pass_on));
    pass_on = 0;
    running_ = true;
    int status = 0;
    if (!WaitForStop(status, deadline)) {
      // WaitForStop clears running_ when the program has ended, so a flag still set means that
      // time ran out. The program is then halted again, because it can be resumed or detached only
      // from a stop.
      if (running_ && Clock::now() >= deadline) {
        Interrupt();
        ADD_FAILURE() << "timed out after " << timeout.count() << " ms running until " << what;
      } else {
        ADD_FAILURE() << "the program ended before " << what;
      }
      return false;
    }
    running_ = false;
    const int stop_signal = WSTOPSIG(status);
    if (stop_signal == kSyscallStop) {
      Trace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof info), &info);
      return true;
    }
    // A group stop or the stop of an interrupt: just go on. Any other stop
    // is a signal for the program, which it gets.
    if ((status >> 16) != PTRACE_EVENT_STOP) pass_on = stop_signal;
  }
}

void SyscallTracer::Detach() {
  if (!attached_) return;
  // PTRACE_DETACH works only on a halted program.
  if (running_) Interrupt();
  Trace(PTRACE_DETACH, pid_, nullptr, nullptr);
  attached_ = false;
  running_ = false;
}

bool SyscallTracer::WaitForStop(int& status, Clock::time_point deadline) {
  for (int looks = 0;; ++looks) {
    // With WNOHANG, waitid also returns 0 when there is nothing to report; si_pid then stays 0 and
    // tells the two apart.
    siginfo_t info{};
    // Look without reaping: an end of the program is left to its owner.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) ==
            0 &&
        info.si_pid == pid_) {
      if (info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
        running_ = false;
        attached_ = false;
        return false;
      }
      // Takes the stop that was only looked at, so that it is not seen twice, and fetches the
      // status word whose high bits the callers test.
      if (waitpid(pid_, &status, __WALL) == pid_ && WIFSTOPPED(status)) return true;
    }
    if (Clock::now() >= deadline) return false;
    if (looks < kYieldsBeforeSleeping) {
      sched_yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

bool SyscallTracer::Interrupt(std::chrono::milliseconds timeout) {
  Trace(PTRACE_INTERRUPT, pid_, nullptr, nullptr);
  const Clock::time_point deadline = Clock::now() + timeout;
  int status = 0;
  while (WaitForStop(status, deadline)) {
    // Signals that were on their way come first; the program keeps them
    // pending (they are delivered after the detach).
    if ((status >> 16) == PTRACE_EVENT_STOP || WSTOPSIG(status) == kSyscallStop) {
      running_ = false;
      return true;
    }
    // A signal-delivery stop: hand the signal back and wait for the
    // interrupt's own stop.
    Trace(PTRACE_SYSCALL, pid_, nullptr, SignalData(WSTOPSIG(status)));
  }
  return false;
}

bool WritesTo(pid_t pid, const SystemCall& call, const std::filesystem::path& path) {
  const bool writes = call.number == SYS_write || call.number == SYS_pwrite64 ||
                      call.number == SYS_writev || call.number == SYS_pwritev;
  return writes && OnFile(pid, call, path);
}

bool WritesToUnnamedIn(pid_t pid, const SystemCall& call, const std::filesystem::path& dir) {
  const bool writes = call.number == SYS_write || call.number == SYS_pwrite64 ||
                      call.number == SYS_writev || call.number == SYS_pwritev;
  if (!writes || call.result < 0) return false;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(dir, error);
  const std::string target = OpenFile(pid, call.arguments[0]).string();
  // The system shows a file without a name as "DIR/#INODE (deleted)".
  return !error && target.starts_with((folder / "#").string()) && target.ends_with(" (deleted)");
}

bool ReadsFrom(pid_t pid, const SystemCall& call, const std::filesystem::path& path) {
  const bool reads = call.number == SYS_read || call.number == SYS_pread64 ||
                     call.number == SYS_readv || call.number == SYS_preadv;
  return reads && OnFile(pid, call, path);
}

bool IsFrame(const SystemCall& call) {
  // Descriptor 1 is standard output; a write of zero bytes is no frame.
  return (call.number == SYS_write || call.number == SYS_writev) && call.arguments[0] == 1 &&
         call.result > 0;
}

bool SyncsFile(pid_t pid, const SystemCall& call, const std::filesystem::path& path) {
  const bool syncs = call.number == SYS_fsync || call.number == SYS_fdatasync;
  // Compares the path of the open file, where SyncsTheFileOf compares inodes.
  return syncs && call.result == 0 && OnFile(pid, call, path);
}

bool WaitUntilStopped(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The state letter stands two characters after the parenthesis that closes the program name.
    // The name may itself hold parentheses, hence the last one: in "12 (a) b) T" it is T. A ptrace
    // stop shows as a small t and does not count.
    const std::size_t paren = text.rfind(')');
    if (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'T') {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::optional<std::string> TracingRefused() {
  // The trial runs once per process, on a child that only waits to be killed; later calls get the
  // stored answer.
  static const std::optional<std::string> refused = []() -> std::optional<std::string> {
    const pid_t child = fork();
    if (child < 0) return "fork failed: " + std::string(strerror(errno));
    if (child == 0) {
      pause();
      _exit(0);
    }
    std::optional<std::string> why;
    if (Trace(PTRACE_SEIZE, child, nullptr, nullptr) != 0) {
      why = "ptrace is refused here: " + std::string(strerror(errno));
    }
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the child so that no zombie remains, trying again when a signal interrupts the wait.
    while (waitpid(child, &status, __WALL) < 0 && errno == EINTR) {
    }
    return why;
  }();
  return refused;
}

bool SignalCaught(pid_t pid, int signal_number) {
  return InStatusMask(pid, signal_number, {"SigCgt:"});
}

bool SignalPending(pid_t pid, int signal_number) {
  // SigPnd holds signals pending for the thread, ShdPnd those sent to the whole process, as by
  // kill.
  return InStatusMask(pid, signal_number, {"SigPnd:", "ShdPnd:"});
}

bool SignalIgnored(pid_t pid, int signal_number) {
  return InStatusMask(pid, signal_number, {"SigIgn:"});
}

}  // namespace logsnip::e2e
