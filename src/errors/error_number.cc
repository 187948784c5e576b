// SPDX-License-Identifier: MIT
#include "errors/error_number.h"

namespace logsnip {

// Looks up the fixed text for an error number; the returned views point at string literals, so
// callers may keep them for the whole run.
std::string_view ErrorMessage(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::kIllegalFunctionCall: return "Illegal function call";
    case ErrorNumber::kOverflow: return "Overflow";
    case ErrorNumber::kFileNotFound: return "File not found";
    case ErrorNumber::kFileAlreadyExists: return "File already exists";
    case ErrorNumber::kDiskFull: return "Disk full";
    case ErrorNumber::kBadFileName: return "Bad file name";
    case ErrorNumber::kTooManyFiles: return "Too many files";
    case ErrorNumber::kDiskWriteProtect: return "Disk Write Protect";
    case ErrorNumber::kDiskNotReady: return "Disk not Ready";
    case ErrorNumber::kDiskMediaError: return "Disk Media Error";
    // The numbers that cannot arise in this program have no message.
    case ErrorNumber::kNone:
    case ErrorNumber::kBadFileNumber:
    case ErrorNumber::kFileAlreadyOpen:
    case ErrorNumber::kBadRecordNumber: break;
  }
  // Reached by the four cases that break, and also by a value matching no enumerator: the uint8_t
  // base can hold 99, say, which skips every case.
  return "Unprintable error";
}

}  // namespace logsnip
