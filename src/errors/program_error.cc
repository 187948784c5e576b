// SPDX-License-Identifier: MIT
#include "errors/program_error.h"

namespace logsnip {

// Turns failures held as values into a thrown ProgramError; both RaiseIfFailed overloads simply
// return when there was no failure.
void Raise(ErrorNumber number) {
  throw ProgramError(number);
}

void RaiseIfFailed(const SystemFailure& failure) {
  if (!failure.ok()) Raise(failure.number);
}

void RaiseIfFailed(ErrorNumber failure) {
  if (failure != ErrorNumber::kNone) Raise(failure);
}

}  // namespace logsnip
