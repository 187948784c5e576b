// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_STEP_RUNNER_H_
#define LOGSNIP_ERRORS_STEP_RUNNER_H_

#include <utility>

#include "errors/continuation.h"
#include "errors/error_number.h"
#include "errors/line.h"
#include "errors/program_error.h"

namespace logsnip {

// Takes a failure of a step: the error trap's side of StepRunner. Returns
// kNextStep or kAskForNameAgain, or does not return (the run ends, or
// closes all files and ends) by throwing something other than
// ProgramError.
class FailureHandler {
 public:
  virtual ~FailureHandler() = default;
  // Takes the failure `number` of a step of `line`.
  virtual Continuation TakeFailure(Line line, ErrorNumber number) = 0;
};

// Runs the program's steps, each under its line number. A step that raises
// is abandoned at once and its (line, error number) goes to the handler.
class StepRunner {
 public:
  explicit StepRunner(FailureHandler& handler) : handler_(&handler) {}
  // Runs `step` as a step of `line`: kNextStep when it ends, else what the
  // handler answers to its failure.
  template <typename Step>
  Continuation Run(Line line, Step&& step) {
    try {
      std::forward<Step>(step)();
      return Continuation::kNextStep;
    } catch (const ProgramError& error) {
      return handler_->TakeFailure(line, error.number());
    }
  }

 private:
  FailureHandler* handler_;
};

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_STEP_RUNNER_H_
