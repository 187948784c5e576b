// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_RECORDING_SPLIT_PROGRESS_H_
#define LOGSNIP_TESTS_SUPPORT_RECORDING_SPLIT_PROGRESS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "log/split_progress.h"

namespace logsnip::testing {

// A SplitProgress that writes down what it is told, one short line per
// call, and answers the stop question yes at a chosen time:
//   "search"          SearchStarted
//   "read 7"          SearchRead(7)
//   "stop?"           StopRequested (whatever it answers)
//   "nothing"         SearchFoundNothing
//   "copy saved"      CopyStarted(kSaved); "copy new" for kNewCallers
//   "saved 3"         CopyRead(kSaved, 3); "new 3" for kNewCallers
class RecordingSplitProgress final : public SplitProgress {
 public:
  // The `nth` stop question (from 1) and every later one answer yes; 0,
  // as at the start, never.
  void StopAt(int nth) { stop_at_ = nth; }

  // Every call so far, in order.
  const std::vector<std::string>& events() const { return events_; }

  void SearchStarted() override;
  void SearchRead(std::int64_t number) override;
  bool StopRequested() override;
  void SearchFoundNothing() override;
  void CopyStarted(Copy copy) override;
  void CopyRead(Copy copy, std::int64_t next_output_number) override;

 private:
  std::vector<std::string> events_;
  int stop_at_ = 0;
  int questions_ = 0;
};

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_RECORDING_SPLIT_PROGRESS_H_
