// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_STEP_RUNNER_H_
#define LOGSNIP_ERRORS_STEP_RUNNER_H_

#include <utility>

#include "errors/error_number.h"
#include "errors/line.h"

namespace logsnip {

// Where the run goes on after the trap has answered a failure, when it goes
// on inside the caller at all.
enum class Resume : std::uint8_t {
  kNextStep,  // the step ended (normally, or its failure was carried on from)
  kLine600,   // the name entry asks again
};

// Takes a failure of a step: the error trap's side of StepRunner. Returns
// how the caller goes on, or does not return (the run ends, or jumps to the
// program's closing line) by throwing something other than ProgramError.
class FailureHandler {
 public:
  virtual ~FailureHandler() = default;
  // Takes the failure `number` of a step of `line`.
  virtual Resume TakeFailure(Line line, ErrorNumber number) = 0;
};

// Runs the program's steps, each under its line number. A step that raises
// is abandoned at once and its (line, error number) goes to the handler.
class StepRunner {
 public:
  explicit StepRunner(FailureHandler& handler) : handler_(handler) {}

  // Runs `step` as a step of `line`: kNextStep when it ends, else what the
  // handler answers to its failure.
  template <typename Step>
  Resume Run(Line line, Step&& step) {
    try {
      std::forward<Step>(step)();
      return Resume::kNextStep;
    } catch (const ProgramError& error) {
      return handler_.TakeFailure(line, error.number());
    }
  }

 private:
  FailureHandler& handler_;
};

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_STEP_RUNNER_H_
