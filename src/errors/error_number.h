// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_ERROR_NUMBER_H_
#define LOGSNIP_ERRORS_ERROR_NUMBER_H_

#include <cstdint>
#include <string_view>

namespace logsnip {

// The program's error numbers: whole numbers below 256 that name a failure.
// kNone is no failure: what a call that can fail returns when it did not.
enum class ErrorNumber : std::uint8_t {
  kNone = 0,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDiskWriteProtect = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
};

// The error number as a whole number, for reports.
constexpr int ToInt(ErrorNumber number) {
  return static_cast<int>(number);
}

// The message text of an error number, or "Unprintable error" for a number
// that has none.
std::string_view ErrorMessage(ErrorNumber number);

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_ERROR_NUMBER_H_
