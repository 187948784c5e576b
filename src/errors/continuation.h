// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_CONTINUATION_H_
#define LOGSNIP_ERRORS_CONTINUATION_H_

#include <cstdint>

namespace logsnip {

// Where the run goes on after the error trap has answered a failure.
enum class Continuation : std::uint8_t {
  // Carry on with the step after the failing one.
  kNextStep,
  // The name entry asks for the saved file's name again (line 600).
  kAskForNameAgain,
  // Close all files and end (line 480): taken by throwing CloseAllAndEnd,
  // never returned to a step.
  kCloseAllAndEnd,
};

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_CONTINUATION_H_
