// SPDX-License-Identifier: MIT
#include "errors/program_error.h"

namespace logsnip {

void Raise(ErrorNumber number) {
  throw ProgramError(number);
}

void RaiseWithCause(SystemFailure failure) {
  const ErrorNumber number = failure.number;
  throw FailureWithCause(number, std::move(failure));
}

void RaiseIfFailed(SystemFailure failure) {
  if (!failure.ok()) RaiseWithCause(std::move(failure));
}

void RaiseIfFailed(ErrorNumber failure) {
  if (failure != ErrorNumber::kNone) Raise(failure);
}

SystemFailure CauseOf(const ProgramError& error) {
  if (const auto* with_cause = dynamic_cast<const FailureWithCause*>(&error)) {
    return with_cause->cause();
  }
  return {error.number(), 0, {}};
}

}  // namespace logsnip
