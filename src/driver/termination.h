#ifndef LOGSNIP_DRIVER_TERMINATION_H_
#define LOGSNIP_DRIVER_TERMINATION_H_

namespace logsnip {

// Thrown by the terminal layer when a termination signal arrived (SIGTERM,
// SIGHUP, SIGQUIT and the others TerminalSignals lists): the run unwinds,
// the terminal is restored, and main ends the process by the same signal.
struct TerminationRequested {
  int signal_number;
};

// Thrown when the run is over (after "*Break*" or an error report):
// MainSequence::Run catches it and goes on to the program end (a line end,
// the files closed, the cursor shown); main then restores the terminal and
// exits with status 0.
struct ProgramEnded {};

}  // namespace logsnip

#endif  // LOGSNIP_DRIVER_TERMINATION_H_
