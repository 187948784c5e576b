// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_RUN_END_H_
#define LOGSNIP_ERRORS_RUN_END_H_

namespace logsnip {

// The ways a run ends other than by finishing its last step.

// Thrown to leave whatever step is running and close all files and end
// (line 480), with the trap still running.
struct CloseAllAndEnd {};

// Thrown by the terminal layer when a termination signal arrived (SIGTERM,
// SIGHUP, SIGQUIT and the others TerminalSignals lists): the interactive
// run unwinds, the terminal is restored, and main ends the process by the
// same signal. (The command-line form throws nothing: a signal comes back
// there as the stop of its job, a value.)
struct TerminationRequested {
  int signal_number;
};

// Thrown when the run is over (after "*Break*" or an error report):
// MainSequence::Run catches it and goes on to the program end (a line end,
// the files closed, the cursor shown); main then restores the terminal and
// exits with status 0.
struct ProgramEnded {};

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_RUN_END_H_
