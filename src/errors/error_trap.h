// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_ERROR_TRAP_H_
#define LOGSNIP_ERRORS_ERROR_TRAP_H_

#include "errors/continuation.h"
#include "errors/error_number.h"
#include "errors/line.h"

namespace logsnip {

// What a case of the trap shows before it continues.
enum class TrapMessage : std::uint8_t {
  kNone,
  kCallersNotFound,   // "File CALLERS file not found.  Make sure it is on default drive"
  kNewCallersExists,  // "File CALLERS.NEW already exists.  Remove or move the file"
  kSavedNameTaken,    // "File ", the typed name, and why it cannot be used
};

// One case of the trap: the failure it answers and its answer.
struct TrapCase {
  Line case_line;     // the trap's own line that tests for it
  Line failing_line;  // the line of the failing step
  ErrorNumber number;
  TrapMessage message;
  Continuation continuation;
};

// How the trap takes one failure.
struct TrapDecision {
  enum class Kind : std::uint8_t {
    kCase,           // `trap_case` answers it
    kCatchAll,       // report the numbers on a cleared screen, close all, end
    kFailureReport,  // a failure while the trap ran: message, " in line ", end
  };
  Kind kind;
  const TrapCase* trap_case = nullptr;  // set for kCase
};

// The program's one handler of failures, as a state machine: armed once,
// running while it handles a failure, idle again when a case carries on or
// asks again. It decides; the driver shows and continues.
class ErrorTrap {
 public:
  // Makes the trap the destination of every later failure.
  void Arm() { armed_ = true; }
  // True from taking a failure until a case carries on or asks again.
  bool running() const { return running_; }

  // Takes a failure of the step of `line`. A failure while the trap runs
  // (or before it is armed) gets the failure report; otherwise the trap
  // starts running and the first case whose test holds decides, or the
  // catch-all case.
  TrapDecision Take(Line line, ErrorNumber number);
  // Clears the running state: carrying on with the next step, or asking
  // for the saved file's name again.
  void Resume() { running_ = false; }

  // The failure being handled (the last one taken).
  ErrorNumber number() const { return number_; }
  Line line() const { return line_; }

 private:
  bool armed_ = false;
  bool running_ = false;
  ErrorNumber number_ = ErrorNumber::kNone;
  Line line_ = Line::k100;
};

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_ERROR_TRAP_H_
