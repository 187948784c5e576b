// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TERMINAL_TERMINAL_SIGNALS_H_
#define LOGSNIP_TERMINAL_TERMINAL_SIGNALS_H_

#include <array>
#include <csignal>
#include <cstddef>

namespace logsnip {

// The signals that reach the terminal layer. Each handler only sets an
// async-signal-safe flag, which the layer reads at its next call:
//   SIGINT                   a break request (Ctrl-Break from outside);
//   SIGWINCH                 the terminal was resized: draw it all again;
//   SIGTERM, SIGHUP, SIGQUIT a termination request (the first one counts),
//   and every other signal that would end the process by default and can
//   come from outside (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
//   SIGPWR): the run ends with the terminal restored, then by that signal;
//   SIGIO                    bytes have arrived on the input (see below);
//   SIGTSTP                  (with job control) a request to suspend: the
//                            layer gives the terminal back and stops;
//   SIGCONT                  (with job control) the process runs again:
//                            the layer takes the terminal and repaints.
// An inherited SIGHUP action of "ignore" (nohup) is kept: a hang-up signal
// then changes nothing, as its sender asked.
// None of them restarts an interrupted system call, so a wait ends at once.
// The input flag starts set and stays set for an input that takes no
// O_ASYNC. SIGXFSZ is ignored meanwhile, so a write past the file-size limit
// fails (a full disk) instead of ending the process with the terminal raw.
// One instance at a time: the flags belong to the process.
class TerminalSignals {
 public:
  // Clears the flags and installs the handlers (and SIG_IGN for SIGXFSZ),
  // keeping the previous ones; the SIGTSTP and SIGCONT handlers only with
  // `job_control`. `tone_fd` is a Linux virtual console whose
  // tone a break silences at once, or -1. `input_fd`, unless -1, is switched
  // to O_ASYNC with this process as its owner, after the handlers are in.
  // Does not fail: sigaction refuses only invalid signal numbers, and a
  // signal it refused anyway keeps its action and is left alone at the end;
  // an input that refuses O_ASYNC is asked at every look instead.
  explicit TerminalSignals(int tone_fd = -1, int input_fd = -1, bool job_control = false);
  // Puts the input's flags and owner back, then the previous actions.
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // True when no flag is set that a look at the terminal acts on: no
  // termination, break, resize, suspend or continue, and no input arrived
  // (never for an input that is not watched). One call for the key poll of
  // every record, which then has nothing to take.
  bool Quiet() const;
  // The termination signal that arrived first, or 0.
  int termination_signal() const;
  bool break_requested() const;
  // True, and the request cleared, when a break request is pending.
  bool TakeBreakRequest();
  // True, and the flag cleared, when the terminal was resized.
  bool TakeResize();
  // True, and the flag cleared, when bytes may have arrived on the input
  // since the last take: SIGIO came, or the input is not watched. Take it
  // before reading, so that bytes arriving meanwhile set it again.
  bool TakeInputArrived();
  // True, and the flag cleared, when SIGTSTP asked to suspend.
  bool TakeSuspendRequest();
  bool suspend_requested() const;
  // True, and the flag cleared, when SIGCONT came since the last take.
  bool TakeContinued();
  bool continued() const;
  // Stops the process by the default action of `signal_number` (SIGTSTP,
  // or SIGTTOU in the background) and returns once it runs again (at once
  // when nobody could continue it: the system does not stop a process
  // group that no job-control shell watches). The action is back on
  // return. Does not fail.
  void StopProcess(int signal_number);

  // Holds the break, resize, job-control and termination signals back for its lifetime,
  // so that flags can be checked and a wait begun with no signal slipping
  // in between: pass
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
  static constexpr std::size_t kReplacedCount = 15;

  // Switches the input to O_ASYNC; false (nothing changed) when it refuses.
  bool WatchInput(int input_fd);

  std::array<Replaced, kReplacedCount> replaced_{};
  int input_fd_ = -1;    // the watched input, or -1
  int input_flags_ = 0;  // its file status flags before
  int input_owner_ = 0;  // its F_GETOWN owner before
};

}  // namespace logsnip

#endif  // LOGSNIP_TERMINAL_TERMINAL_SIGNALS_H_
