// SPDX-License-Identifier: MIT
#include "errors/system_failure.h"

namespace logsnip {

// Turns failure values into exceptions and back: the RaiseIfFailed overloads let success through,
// and CauseOf recovers the stored failure.
void RaiseWithCause(SystemFailure failure) {
  // Read before the move, so it does not hang on argument evaluation order.
  const ErrorNumber number = failure.number;
  throw FailureWithCause(number, std::move(failure));
}

void RaiseIfFailed(SystemFailure failure) {
  if (!failure.ok()) RaiseWithCause(std::move(failure));
}

void RaiseIfFailed(ErrorNumber number) {
  if (number != ErrorNumber::kNone) Raise(number);
}

SystemFailure CauseOf(const ProgramError& error) {
  if (const auto* with_cause = dynamic_cast<const FailureWithCause*>(&error)) {
    return with_cause->cause();
  }
  return {error.number(), 0, {}};
}

}  // namespace logsnip
