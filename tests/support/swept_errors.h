// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_SWEPT_ERRORS_H_
#define LOGSNIP_TESTS_SUPPORT_SWEPT_ERRORS_H_

#include <array>

#include "errors/error_number.h"

namespace logsnip::testing {

// The disk errors that the fault sweeps make each disk operation of a run
// fail with, one run for each, and that the whole-run fuzzer picks its
// fault from: a full disk, no descriptor left, a write-protected drive, a
// drive that is not ready, a bad medium.
inline constexpr std::array<ErrorNumber, 5> kSweptErrors = {
    ErrorNumber::kDiskFull, ErrorNumber::kTooManyFiles, ErrorNumber::kDiskWriteProtect,
    ErrorNumber::kDiskNotReady, ErrorNumber::kDiskMediaError};

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_SWEPT_ERRORS_H_
