// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_ERROR_NUMBER_H_
#define LOGSNIP_ERRORS_ERROR_NUMBER_H_

#include <cstdint>
#include <exception>
#include <string_view>

namespace logsnip {

// The program's error numbers: whole numbers below 256 that name a failure.
// kNone is no failure; it is only ever returned by the disk layer, never raised.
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

// A raised failure. Operations that fail throw it; only the error trap
// catches it.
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

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_ERROR_NUMBER_H_
