#include "driver/terminal_signals.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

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

extern "C" void OnTermination(int signal_number) {
  if (g_termination_signal == 0) g_termination_signal = signal_number;
}

struct Action {
  int signal_number;
  void (*handler)(int);
};

// The actions for the lifetime of TerminalSignals, installed in this order
// and replaced by the previous ones in the reverse order.
std::array<Action, 6> Actions() {
  return {{{SIGINT, OnBreak},
           {SIGWINCH, OnResize},
           {SIGTERM, OnTermination},
           {SIGHUP, OnTermination},
           {SIGQUIT, OnTermination},
           {SIGXFSZ, SIG_IGN}}};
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
  for (int signal_number : std::array{SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaddset(&set, signal_number);
  }
  return set;
}

}  // namespace

TerminalSignals::TerminalSignals(int tone_fd) {
  g_break_requested = 0;
  g_resized = 0;
  g_termination_signal = 0;
  g_tone_fd = tone_fd;
  static_assert(std::tuple_size_v<decltype(Actions())> == kReplacedCount);
  const auto actions = Actions();
  for (std::size_t i = 0; i < actions.size(); ++i) {
    Replaced& replaced = replaced_[i];
    replaced.signal_number = actions[i].signal_number;
    replaced.installed = Install(replaced.signal_number, actions[i].handler, replaced.previous);
  }
}

TerminalSignals::~TerminalSignals() {
  // Restoring an action that was read back from the system does not fail.
  for (auto replaced = replaced_.rbegin(); replaced != replaced_.rend(); ++replaced) {
    if (replaced->installed) sigaction(replaced->signal_number, &replaced->previous, nullptr);
  }
  g_tone_fd = -1;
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
