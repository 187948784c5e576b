// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_PROGRAM_ERROR_H_
#define LOGSNIP_ERRORS_PROGRAM_ERROR_H_

#include <exception>

#include "errors/error_number.h"
#include "errors/system_failure.h"

namespace logsnip {

// A raised failure. A step that fails throws it; the step runner turns it
// into the trap's (line, error number).
class ProgramError : public std::exception {
 public:
  explicit ProgramError(ErrorNumber number) : number_(number) {}
  // The error number raised.
  ErrorNumber number() const { return number_; }
  const char* what() const noexcept override { return "logsnip program error"; }

 private:
  ErrorNumber number_;
};

// Raises `number` to the error trap; never returns.
[[noreturn]] void Raise(ErrorNumber number);

// Raises `failure`'s number, a failure returned as a value, unless it is
// ok(): how a step hands what the core returned to the step runner.
void RaiseIfFailed(const SystemFailure& failure);
// Raises `failure` unless it is kNone.
void RaiseIfFailed(ErrorNumber failure);

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_PROGRAM_ERROR_H_
