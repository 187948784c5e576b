// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_INTERACTIVE_CONSOLE_PROGRESS_H_
#define LOGSNIP_INTERACTIVE_CONSOLE_PROGRESS_H_

#include <cstdint>

#include "console/console.h"
#include "log/split_progress.h"

namespace logsnip {

// The progress of the interactive run on the console: the search heading
// at row 10 with the record number read at column 51, "DATE NOT FOUND"
// after the bell, the copy headings at rows 12 and 14 with the next output
// record number behind them, and a key poll that stops at Ctrl-C or a
// break request (any other key is dropped). Raises nothing of its own;
// Bell ends the run on a pending break request.
class ConsoleProgress final : public SplitProgress {
 public:
  explicit ConsoleProgress(Console& console) : console_(console) {}

  void SearchStarted() override;
  void SearchRead(std::int64_t number) override;
  bool StopRequested() override;
  void SearchFoundNothing() override;
  void CopyStarted(Copy copy) override;
  void CopyRead(Copy copy, std::int64_t next_output_number) override;

 private:
  Console& console_;
};

}  // namespace logsnip

#endif  // LOGSNIP_INTERACTIVE_CONSOLE_PROGRESS_H_
