// SPDX-License-Identifier: MIT
#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

namespace logsnip {

namespace {

// The process's signal flags: set by the handlers, read by the terminal layer.
volatile std::sig_atomic_t g_break_requested = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_termination_signal = 0;
volatile std::sig_atomic_t g_tone_fd = -1;
volatile std::sig_atomic_t g_input_arrived = 1;
volatile std::sig_atomic_t g_suspend_requested = 0;
volatile std::sig_atomic_t g_continued = 0;

extern "C" void OnBreak(int /*signal_number*/) {
  // The interrupted code may be about to read errno: keep it as it was.
  const int interrupted_errno = errno;
  g_break_requested = 1;
  // Silence a sounding tone.
  if (g_tone_fd >= 0) ioctl(g_tone_fd, KDMKTONE, 0);
  errno = interrupted_errno;
}

extern "C" void OnResize(int /*signal_number*/) {
  g_resized = 1;
}

extern "C" void OnInput(int /*signal_number*/) {
  g_input_arrived = 1;
}

extern "C" void OnSuspend(int /*signal_number*/) {
  g_suspend_requested = 1;
}

extern "C" void OnContinue(int /*signal_number*/) {
  g_continued = 1;
}

extern "C" void OnTermination(int signal_number) {
  if (g_termination_signal == 0) g_termination_signal = signal_number;
}

struct Action {
  int signal_number;
  void (*handler)(int);
};

// The signals that end the run (and then the process, once the terminal is
// restored): every signal whose default action ends the process and that
// someone else may send, but for SIGINT (the break request) and SIGIO.
constexpr std::array kTerminationSignals = {SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                                            SIGALRM, SIGVTALRM, SIGPROF, SIGPWR};

constexpr std::size_t kJobControlActions = 2;

// The actions for the lifetime of TerminalSignals, installed in this order
// and replaced by the previous ones in the reverse order; the job-control
// ones come last.
std::array<Action, 4 + kTerminationSignals.size() + kJobControlActions> Actions() {
  std::array<Action, 4 + kTerminationSignals.size() + kJobControlActions> actions{
      {{SIGINT, OnBreak}, {SIGWINCH, OnResize}, {SIGIO, OnInput}, {SIGXFSZ, SIG_IGN}}};
  for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
    actions[4 + i] = {kTerminationSignals[i], OnTermination};
  }
  actions[actions.size() - 2] = {SIGTSTP, OnSuspend};
  actions[actions.size() - 1] = {SIGCONT, OnContinue};
  return actions;
}

// True when `handler` now handles `signal_number`, with the action it
// replaced in `previous`.
bool Install(int signal_number, void (*handler)(int), struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns with EINTR
  return sigaction(signal_number, &action, &previous) == 0;
}

sigset_t HeldSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  for (int signal_number : kTerminationSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

TerminalSignals::TerminalSignals(int tone_fd, int input_fd, bool job_control) {
  g_suspend_requested = 0;
  g_continued = 0;
  g_break_requested = 0;
  g_resized = 0;
  g_termination_signal = 0;
  g_tone_fd = tone_fd;
  g_input_arrived = 1;
  static_assert(std::tuple_size_v<decltype(Actions())> == kReplacedCount);
  const auto actions = Actions();
  const std::size_t count = actions.size() - (job_control ? 0 : kJobControlActions);
  for (std::size_t i = 0; i < count; ++i) {
    Replaced& replaced = replaced_[i];
    replaced.signal_number = actions[i].signal_number;
    replaced.installed = Install(replaced.signal_number, actions[i].handler, replaced.previous);
    // Whoever started the program asked it to outlive a hang-up (nohup):
    // that stays so.
    if (replaced.installed && replaced.signal_number == SIGHUP &&
        replaced.previous.sa_handler == SIG_IGN && (replaced.previous.sa_flags & SA_SIGINFO) == 0) {
      sigaction(SIGHUP, &replaced.previous, nullptr);
      replaced.installed = false;
    }
  }
  // SIGIO's default action ends the process: watch only with the handler in.
  const bool handles_input = std::any_of(replaced_.begin(), replaced_.end(), [](const Replaced& r) {
    return r.signal_number == SIGIO && r.installed;
  });
  if (input_fd >= 0 && handles_input && WatchInput(input_fd)) input_fd_ = input_fd;
}

// The input is watched by SIGIO (O_ASYNC, with this process as the owner),
// so that a key poll learns from a flag, without a system call, whether
// anything may have arrived since the last look; the flag starts set so
// that keys typed ahead are read.
bool TerminalSignals::WatchInput(int input_fd) {
  const int flags = fcntl(input_fd, F_GETFL);
  if (flags < 0) return false;
  const int owner = fcntl(input_fd, F_GETOWN);
  if (fcntl(input_fd, F_SETOWN, getpid()) < 0) return false;
  // A terminal gives the signal to its foreground process group when
  // O_ASYNC is switched on: make this process the owner again at once, so
  // only a byte typed in that instant signals the group (under a
  // job-control shell, this process alone).
  if (fcntl(input_fd, F_SETFL, flags | O_ASYNC) < 0 || fcntl(input_fd, F_SETOWN, getpid()) < 0) {
    fcntl(input_fd, F_SETFL, flags);
    fcntl(input_fd, F_SETOWN, owner);
    return false;
  }
  input_flags_ = flags;
  input_owner_ = owner;
  return true;
}

TerminalSignals::~TerminalSignals() {
  // Putting back what was read from the input does not fail (on a terminal
  // that hung up it changes nothing, and nothing more can be done).
  if (input_fd_ >= 0) {
    fcntl(input_fd_, F_SETFL, input_flags_);
    fcntl(input_fd_, F_SETOWN, input_owner_);
  }
  // Restoring an action that was read back from the system does not fail.
  std::for_each(replaced_.rbegin(), replaced_.rend(), [](const Replaced& replaced) {
    if (replaced.installed) sigaction(replaced.signal_number, &replaced.previous, nullptr);
  });
  g_tone_fd = -1;
}

bool TerminalSignals::Quiet() const {
  return input_fd_ >= 0 && g_input_arrived == 0 && g_termination_signal == 0 &&
         g_break_requested == 0 && g_resized == 0 && g_suspend_requested == 0 && g_continued == 0;
}

int TerminalSignals::termination_signal() const {
  return g_termination_signal;
}

bool TerminalSignals::break_requested() const {
  return g_break_requested != 0;
}

bool TerminalSignals::TakeBreakRequest() {
  if (g_break_requested == 0) return false;
  g_break_requested = 0;
  return true;
}

bool TerminalSignals::TakeInputArrived() {
  if (input_fd_ < 0) return true;
  if (g_input_arrived == 0) return false;
  g_input_arrived = 0;
  return true;
}

bool TerminalSignals::TakeSuspendRequest() {
  if (g_suspend_requested == 0) return false;
  g_suspend_requested = 0;
  return true;
}

bool TerminalSignals::suspend_requested() const {
  return g_suspend_requested != 0;
}

bool TerminalSignals::TakeContinued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

bool TerminalSignals::continued() const {
  return g_continued != 0;
}

void TerminalSignals::StopProcess(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction handler {};
  if (sigaction(signal_number, &default_action, &handler) != 0) return;
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal_number);
  sigset_t previous;
  sigprocmask(SIG_UNBLOCK, &stop, &previous);
  // The process stops here, until SIGCONT.
  raise(signal_number);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  sigaction(signal_number, &handler, nullptr);
  if (signal_number == SIGTSTP) g_suspend_requested = 0;
}

bool TerminalSignals::TakeResize() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

TerminalSignals::Hold::Hold() {
  const sigset_t held = HeldSignals();
  held_ = sigprocmask(SIG_BLOCK, &held, &previous_) == 0;
  // Should it ever fail, nothing is held, and the mask as it is serves
  // ppoll (reading it cannot fail).
  if (!held_) sigprocmask(SIG_BLOCK, nullptr, &previous_);
}

TerminalSignals::Hold::~Hold() {
  if (held_) sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace logsnip
