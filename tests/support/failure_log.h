// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_FAILURE_LOG_H_
#define LOGSNIP_TESTS_SUPPORT_FAILURE_LOG_H_

// A failure handler for tests that run the interactive steps without the error
// trap. Header-only.

#include <vector>

#include "errors/continuation.h"
#include "errors/error_number.h"
#include "errors/line.h"
#include "errors/step_runner.h"

namespace logsnip::testing {

// One failure of a step.
struct StepFailure {
  Line line;
  ErrorNumber number;
  bool operator==(const StepFailure&) const = default;
};

// Writes down each failure of a step and goes on with the next step, as
// an error trap that resumes does.
class FailureLog final : public FailureHandler {
 public:
  Continuation TakeFailure(Line line, ErrorNumber number) override {
    failures_.push_back({line, number});
    return Continuation::kNextStep;
  }
  // Every failure so far, in order.
  const std::vector<StepFailure>& failures() const { return failures_; }

 private:
  std::vector<StepFailure> failures_;
};

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_FAILURE_LOG_H_
