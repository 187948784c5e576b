// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_SYSTEM_FAILURE_H_
#define LOGSNIP_ERRORS_SYSTEM_FAILURE_H_

#include <string>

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

// The failure of a refusal on a rule of the program's own, with no errno
// and no path: `number` alone (kNone: success). Never fails.
inline SystemFailure Refusal(ErrorNumber number) {
  return {number, 0, {}};
}

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_SYSTEM_FAILURE_H_
