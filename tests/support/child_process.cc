// SPDX-License-Identifier: MIT
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace logsnip::e2e {
namespace {

// What the child failed to do before exec; sent to the parent with errno.
enum class ChildStep : int { kSession = 1, kTerminal, kStreams, kLimit, kUser, kDirectory, kExec };

// Runs in the parent, on a number that came through the pipe; a value outside the enumerators
// falls through to "?".
const char* StepName(ChildStep step) {
  switch (step) {
    case ChildStep::kSession: return "setsid";
    case ChildStep::kTerminal: return "set controlling terminal";
    case ChildStep::kStreams: return "dup2 of standard streams";
    case ChildStep::kLimit: return "setrlimit(RLIMIT_FSIZE)";
    case ChildStep::kUser: return "setgroups, setgid or setuid";
    case ChildStep::kDirectory: return "chdir";
    case ChildStep::kExec: return "execve";
  }
  return "?";
}

// Crosses the pipe as raw bytes, so it must stay trivially copyable: no strings or pointers. Both
// ends are the same program before exec, so the layout agrees.
struct ChildFailure {
  ChildStep step;
  int error;
};

// Compares whole names: "HOME=/root" gives "HOME". An entry without '=' counts as all name.
bool InheritsVariable(std::string_view entry, const LaunchSpec& launch) {
  auto name = entry.substr(0, entry.find('='));
  if (name == "LINES" || name == "COLUMNS") return false;
  for (const auto& [set_name, value] : launch.environment) {
    if (name == set_name) return false;
  }
  return true;
}

// Allocates, so it has to run before the fork.
std::vector<std::string> ChildEnvironment(const LaunchSpec& launch) {
  std::vector<std::string> result;
  bool term_given = false;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    // The inherited TERM is dropped even when the launch sets none, so the terminal type does not
    // depend on where the tests run.
    if (InheritsVariable(text, launch) && !text.starts_with("TERM=")) result.emplace_back(text);
  }
  for (const auto& [name, value] : launch.environment) {
    if (name == "TERM") term_given = true;
    result.push_back(name + "=" + value);
  }
  if (!term_given) result.emplace_back("TERM=xterm-256color");
  return result;
}

// The pointers refer into `texts`, which must stay alive and unchanged until execve. The closing
// null is how execve finds the end of the list.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// errno is copied first, before write can change it. _exit skips the exit handlers and stdio
// buffers inherited from the parent, which would otherwise run or be flushed twice.
[[noreturn]] void FailInChild(int report_fd, ChildStep step) {
  ChildFailure failure{step, errno};
  [[maybe_unused]] auto written = write(report_fd, &failure, sizeof failure);
  _exit(127);
}

// Runs in the forked child: only async-signal-safe calls until execve.
[[noreturn]] void BecomeChild(const ChildStreams& streams, const LaunchSpec& launch,
                              const char* directory, char* const* argv, char* const* envp,
                              int report_fd) {
  // Has to come before TIOCSCTTY, since only a session leader can take a controlling terminal.
  if (setsid() < 0) FailInChild(report_fd, ChildStep::kSession);
  if (streams.controlling_terminal >= 0 && ioctl(streams.controlling_terminal, TIOCSCTTY, 0) < 0) {
    FailInChild(report_fd, ChildStep::kTerminal);
  }
  if (dup2(streams.input, 0) < 0 || dup2(streams.output, 1) < 0 || dup2(streams.error, 2) < 0) {
    FailInChild(report_fd, ChildStep::kStreams);
  }
  // Ignored signals stay ignored across execve, so each is reset. The calls for SIGKILL and
  // SIGSTOP fail, which does no harm. This must precede the SIGXFSZ choice below, or it would undo
  // it.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    signal(signal_number, SIG_DFL);
  }
  // Left empty despite its name: installing it unblocks every signal, as a blocked mask would also
  // survive execve.
  sigset_t all_signals;
  sigemptyset(&all_signals);
  sigprocmask(SIG_SETMASK, &all_signals, nullptr);
  if (launch.file_size_limit) {
    // The current limits are read so that only the soft one changes; a value above the hard limit
    // makes setrlimit fail.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = *launch.file_size_limit;
    if (setrlimit(RLIMIT_FSIZE, &limit) < 0) FailInChild(report_fd, ChildStep::kLimit);
    if (launch.ignore_file_size_signal) signal(SIGXFSZ, SIG_IGN);
  }
  // Groups go first and the user last: once root is given up, the process may no longer change its
  // groups.
  if (launch.user && (setgroups(0, nullptr) < 0 || setgid(launch.user->second) < 0 ||
                      setuid(launch.user->first) < 0)) {
    FailInChild(report_fd, ChildStep::kUser);
  }
  // Done after the change of user, so the directory is entered with that user's rights.
  if (directory != nullptr && chdir(directory) < 0) FailInChild(report_fd, ChildStep::kDirectory);
  execve(argv[0], argv, envp);
  FailInChild(report_fd, ChildStep::kExec);
}

// A pidfd of a child, closed when done with; fd() is -1 where the system
// has none.
class ProcessDescriptor {
 public:
  explicit ProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    static_cast<void>(pid);
#endif
  }
  ProcessDescriptor(const ProcessDescriptor&) = delete;
  ProcessDescriptor& operator=(const ProcessDescriptor&) = delete;
  ~ProcessDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const {
    return fd_;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::string LogsnipBinary() {
  return LOGSNIP_BINARY;
}

pid_t LaunchChild(const LaunchSpec& launch, const ChildStreams& streams) {
  std::vector<std::string> arguments{launch.program};
  arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> environment = ChildEnvironment(launch);
  std::vector<char*> argv = PointersTo(arguments);
  std::vector<char*> envp = PointersTo(environment);
  std::string directory = launch.working_directory.string();

  int report[2];
  // Close-on-exec makes the pipe tell success from failure: a successful execve closes the child's
  // end and the parent reads 0 bytes, while a failed step delivers a ChildFailure.
  if (pipe2(report, O_CLOEXEC) < 0) throw std::runtime_error("pipe2 failed");
  pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    close(report[0]);
    BecomeChild(streams, launch, directory.empty() ? nullptr : directory.c_str(), argv.data(),
                envp.data(), report[1]);
  }
  // The parent's copy of the write end must be closed before the read, which would otherwise never
  // see the end of the pipe.
  close(report[1]);
  ChildFailure failure{};
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw std::runtime_error(std::string("starting ") + launch.program + ": " +
                             StepName(failure.step) + " failed: " + strerror(failure.error));
  }
  return pid;
}

std::optional<ExitStatus> TryReap(pid_t pid, rusage* usage) {
  int status = 0;
  for (;;) {
    pid_t got = wait4(pid, &status, WNOHANG, usage);
    if (got == pid) return ExitStatus::FromWaitStatus(status);
    if (got == 0) return std::nullopt;
    if (errno != EINTR) throw std::runtime_error("waitpid failed: " + std::string(strerror(errno)));
  }
}

std::optional<ExitStatus> ReapBefore(pid_t pid, std::chrono::steady_clock::time_point deadline,
                                     rusage* usage) {
  // A descriptor of the process becomes readable the moment it has ended,
  // so the wait ends then and not up to a sleep later (the benchmarks time
  // a child to its end); without one, short sleeps.
  const ProcessDescriptor process(pid);
  // The child is checked before the clock, so even a deadline already past gets one attempt to
  // reap.
  for (;;) {
    if (auto status = TryReap(pid, usage)) return status;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
    if (process.fd() >= 0) {
      pollfd ended{.fd = process.fd(), .events = POLLIN, .revents = 0};
      // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and a busy loop. The
      // cap of 1000 keeps the value within int, and the loop polls again if time remains.
      const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      poll(&ended, 1, static_cast<int>(std::min<long long>(wait_ms, 1000)));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
}

// The default ExitStatus comes back when waitpid fails for a reason other than EINTR, such as
// `pid` being no child of this process.
ExitStatus KillAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return ExitStatus{};
  }
  return ExitStatus::FromWaitStatus(status);
}

}  // namespace logsnip::e2e
