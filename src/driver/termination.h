#ifndef LOGSNIP_DRIVER_TERMINATION_H_
#define LOGSNIP_DRIVER_TERMINATION_H_

namespace logsnip {

// Thrown by the terminal layer when SIGTERM, SIGHUP or SIGQUIT arrived: the
// run unwinds, the terminal is restored, and main ends the process by the
// same signal.
struct TerminationRequested {
  int signal_number;
};

// Thrown by the program end: the run is over. main restores the console
// and exits with status 0.
struct ProgramEnded {};

}  // namespace logsnip

#endif  // LOGSNIP_DRIVER_TERMINATION_H_
