// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_OPEN_FILES_H_
#define LOGSNIP_LOG_OPEN_FILES_H_

#include <array>
#include <optional>

#include "errors/error_number.h"
#include "errors/system_failure.h"
#include "log/drives.h"
#include "log/record_file.h"

namespace logsnip {

// The program's open record files by file number: 1 is the CALLERS file,
// 2 the saved CALLERS file, 3 the new CALLERS file. Files stay open until
// one close-all closes them together.
class OpenFiles {
 public:
  static constexpr int kCallers = 1;
  static constexpr int kSaved = 2;
  static constexpr int kNewCallers = 3;

  // Puts an opened file under `number` (1 to 3). Returns kBadFileNumber
  // for another number and kFileAlreadyOpen when the number is taken (the
  // file is closed then, as it goes out of scope).
  [[nodiscard]] ErrorNumber Put(int number, RecordFile file);
  // The open file under `number`; null (kBadFileNumber, for the caller to
  // report) when none is open under it.
  RecordFile* Get(int number);

  // Makes the written files durable: each one's bytes, then each
  // directory that holds one, once per directory as it was named, through
  // `drives`. Returns the first failure at once; the files stay open for
  // the close-all.
  SystemFailure MakeDurable(Drives& drives);
  // Closes every open file. Each counts as closed afterwards, even when
  // closing it failed; returns the first failure once all were tried.
  SystemFailure CloseAll();
  // Closes every open file and ignores failures: the program end after a
  // failure has already been reported.
  void CloseAllQuietly() noexcept;

 private:
  std::array<std::optional<RecordFile>, 3> files_;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_OPEN_FILES_H_
