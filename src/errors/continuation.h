// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_CONTINUATION_H_
#define LOGSNIP_ERRORS_CONTINUATION_H_

#include <cstdint>

namespace logsnip {

// Where the run goes on after the error trap has answered a failure.
enum class Continuation : std::uint8_t {
  kNextStep,  // carry on with the step after the failing one
  kLine600,   // the name entry asks again
  kLine480,   // close all files and end (by GoToLine480, never as a value returned to a step)
};

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_CONTINUATION_H_
