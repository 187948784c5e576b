// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_ERROR_OF_H_
#define LOGSNIP_TESTS_SUPPORT_ERROR_OF_H_

#include <functional>

#include "errors/program_error.h"

namespace logsnip::testing {

// The error number that `action` raises, kNone when it raises nothing.
inline ErrorNumber ErrorOf(const std::function<void()>& action) {
  try {
    action();
    return ErrorNumber::kNone;
  } catch (const ProgramError& error) {
    return error.number();
  }
}

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_ERROR_OF_H_
