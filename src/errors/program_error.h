// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_PROGRAM_ERROR_H_
#define LOGSNIP_ERRORS_PROGRAM_ERROR_H_

#include <exception>
#include <utility>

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

// A failure raised with what the system said about it, taken when it
// failed: a clean-up or a check made after it, which may fail too, cannot
// change what is reported.
class FailureWithCause : public ProgramError {
 public:
  FailureWithCause(ErrorNumber number, SystemFailure cause)
      : ProgramError(number), cause_(std::move(cause)) {}
  // What the system said about the failure.
  const SystemFailure& cause() const { return cause_; }

 private:
  SystemFailure cause_;
};

// Raises `number` to the error trap; never returns.
[[noreturn]] void Raise(ErrorNumber number);

// Raises `failure`'s number with `failure` as its cause. Never returns;
// `failure` must be one (not ok()).
[[noreturn]] void RaiseWithCause(SystemFailure failure);

// Raises `failure`, a failure returned as a value, with itself as its
// cause, unless it is ok(): how a step hands what the core returned to the
// step runner.
void RaiseIfFailed(SystemFailure failure);
// Raises `failure` (with no cause) unless it is kNone.
void RaiseIfFailed(ErrorNumber failure);

// What the system said about `error`: its cause where it carries one,
// else nothing more than its number. Never fails.
SystemFailure CauseOf(const ProgramError& error);

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_PROGRAM_ERROR_H_
