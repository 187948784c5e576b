// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_SYSTEM_FAILURE_H_
#define LOGSNIP_ERRORS_SYSTEM_FAILURE_H_

#include <string>
#include <utility>

#include "errors/error_number.h"

namespace logsnip {

// What a call on the file system came to: `number` kNone when it did what
// it was asked, else the program's error number of the failure, with what
// the system said of it, for a message that says more than its number.
// Test it with ok() or against an error number (failure == kFileNotFound,
// failure != ErrorNumber::kNone compare `number`). Not to be dropped: a
// caller that means to ignore a failure says so.
struct [[nodiscard]] SystemFailure {
  ErrorNumber number = ErrorNumber::kNone;  // what the call came to
  int system_error = 0;  // its errno; 0 on success or a refusal on a rule of the disk's own
  std::string path;      // the path or name it was given; empty for a call on a handle

  // Whether the call did what it was asked.
  bool ok() const { return number == ErrorNumber::kNone; }

  friend bool operator==(const SystemFailure&, const SystemFailure&) = default;
  // Compares the number alone.
  friend bool operator==(const SystemFailure& failure, ErrorNumber other) {
    return failure.number == other;
  }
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

// Raises `failure`'s number with `failure` as its cause. Never returns;
// `failure` must be one (not ok()).
[[noreturn]] void RaiseWithCause(SystemFailure failure);

// Raises `failure` as RaiseWithCause does, unless it is ok().
void RaiseIfFailed(SystemFailure failure);
// Raises `number` (with no cause) unless it is kNone.
void RaiseIfFailed(ErrorNumber number);

// What the system said about `error`: its cause where it carries one,
// else nothing more than its number. Never fails.
SystemFailure CauseOf(const ProgramError& error);

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_SYSTEM_FAILURE_H_
