#include "driver/terminal_signals.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <array>
#include <csignal>

namespace logsnip {

namespace {

// The process's signal flags: set by the handlers, read by the terminal layer.
volatile std::sig_atomic_t g_break_requested = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_termination_signal = 0;
volatile std::sig_atomic_t g_tone_fd = -1;

extern "C" void OnBreak(int /*signal_number*/) {
  g_break_requested = 1;
  // Silence a sounding tone. A tone stop on the console does not fail, so
  // errno is left as the interrupted code had it.
  if (g_tone_fd >= 0) ioctl(g_tone_fd, KDMKTONE, 0);
}

extern "C" void OnResize(int /*signal_number*/) {
  g_resized = 1;
}

extern "C" void OnTermination(int signal_number) {
  if (g_termination_signal == 0) g_termination_signal = signal_number;
}

void Install(int signal_number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns with EINTR
  sigaction(signal_number, &action, previous);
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
  Install(SIGINT, OnBreak, &previous_break_);
  Install(SIGWINCH, OnResize, &previous_resize_);
  Install(SIGTERM, OnTermination, &previous_terminate_);
  Install(SIGHUP, OnTermination, &previous_hangup_);
  Install(SIGQUIT, OnTermination, &previous_quit_);
}

TerminalSignals::~TerminalSignals() {
  sigaction(SIGQUIT, &previous_quit_, nullptr);
  sigaction(SIGHUP, &previous_hangup_, nullptr);
  sigaction(SIGTERM, &previous_terminate_, nullptr);
  sigaction(SIGWINCH, &previous_resize_, nullptr);
  sigaction(SIGINT, &previous_break_, nullptr);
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
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

TerminalSignals::Hold::~Hold() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace logsnip
