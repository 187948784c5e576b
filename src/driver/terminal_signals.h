#ifndef LOGSNIP_DRIVER_TERMINAL_SIGNALS_H_
#define LOGSNIP_DRIVER_TERMINAL_SIGNALS_H_

#include <signal.h>

namespace logsnip {

// The signals that reach the terminal layer. Each handler only sets an
// async-signal-safe flag, which the layer reads at its next call:
//   SIGINT                   a break request (Ctrl-Break from outside);
//   SIGWINCH                 the terminal was resized: draw it all again;
//   SIGTERM, SIGHUP, SIGQUIT a termination request (the first one counts).
// None of them restarts an interrupted system call, so a wait ends at once.
//
// One instance at a time: the flags belong to the process.
class TerminalSignals {
 public:
  // Clears the flags and installs the handlers, keeping the previous ones.
  // `tone_fd` is a Linux virtual console whose tone a break silences at
  // once, or -1.
  explicit TerminalSignals(int tone_fd = -1);
  // Puts the previous handlers back.
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // The termination signal that arrived first, or 0.
  int termination_signal() const;
  bool break_requested() const;
  // True, and the request cleared, when a break request is pending.
  bool TakeBreakRequest();
  // True, and the flag cleared, when the terminal was resized.
  bool TakeResize();

  // Holds the five signals back for its lifetime, so that flags can be
  // checked and a wait begun with no signal slipping in between: pass
  // previous_mask() to ppoll, which lets them in only while it waits.
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    const sigset_t* previous_mask() const { return &previous_; }

   private:
    sigset_t previous_{};
  };

 private:
  struct sigaction previous_break_ {};
  struct sigaction previous_resize_ {};
  struct sigaction previous_terminate_ {};
  struct sigaction previous_hangup_ {};
  struct sigaction previous_quit_ {};
};

}  // namespace logsnip

#endif  // LOGSNIP_DRIVER_TERMINAL_SIGNALS_H_
