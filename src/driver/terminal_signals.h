#ifndef LOGSNIP_DRIVER_TERMINAL_SIGNALS_H_
#define LOGSNIP_DRIVER_TERMINAL_SIGNALS_H_

#include <signal.h>

#include <array>
#include <cstddef>

namespace logsnip {

// The signals that reach the terminal layer. Each handler only sets an
// async-signal-safe flag, which the layer reads at its next call:
//   SIGINT                   a break request (Ctrl-Break from outside);
//   SIGWINCH                 the terminal was resized: draw it all again;
//   SIGTERM, SIGHUP, SIGQUIT a termination request (the first one counts).
// None of them restarts an interrupted system call, so a wait ends at once.
// SIGXFSZ is ignored meanwhile: a write past the file-size limit then fails
// (EFBIG, a full disk to the program) instead of ending the process with the
// terminal raw.
//
// One instance at a time: the flags belong to the process.
class TerminalSignals {
 public:
  // Clears the flags and installs the handlers (and SIG_IGN for SIGXFSZ),
  // keeping the previous ones. `tone_fd` is a Linux virtual console whose
  // tone a break silences at once, or -1. Does not fail: sigaction refuses
  // only invalid signal numbers, and a signal it refused anyway keeps its
  // action and is left alone at the end.
  explicit TerminalSignals(int tone_fd = -1);
  // Puts the previous actions back.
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
  // Does not fail (sigprocmask refuses only an invalid request).
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    const sigset_t* previous_mask() const { return &previous_; }

   private:
    sigset_t previous_{};
    bool held_ = false;
  };

 private:
  // A signal whose action was replaced, and the action it had.
  struct Replaced {
    int signal_number = 0;
    struct sigaction previous {};
    bool installed = false;
  };
  static constexpr std::size_t kReplacedCount = 6;

  std::array<Replaced, kReplacedCount> replaced_{};
};

}  // namespace logsnip

#endif  // LOGSNIP_DRIVER_TERMINAL_SIGNALS_H_
