// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_SPLIT_PROGRESS_H_
#define LOGSNIP_LOG_SPLIT_PROGRESS_H_

#include <cstdint>

namespace logsnip {

// The two copies of the split.
enum class Copy : std::uint8_t {
  kSaved,       // records 1 to the cut record, into the saved CALLERS file
  kNewCallers,  // the records after it, into the new CALLERS file
};

// What the search and the split tell their user while they run, and how
// the user stops them. The console shows running record numbers and polls
// the keyboard; the command-line form reports to standard error. In the
// interactive run each call runs inside the step that makes it, so what it
// raises goes to that step's failure handling; the core calls it outside
// any step, and the command-line form's StopRequested answers true once a
// signal has arrived: the search or the copy ends stopped, and the job
// hands the stop up as a value.
class SplitProgress {
 public:
  virtual ~SplitProgress() = default;
  // The search begins.
  virtual void SearchStarted() = 0;
  // The search has read record `number`.
  virtual void SearchRead(std::int64_t number) = 0;
  // Asked once per record read by the search and by each copy: true stops
  // the job at once (Ctrl-C at the console, a signal on the command line).
  virtual bool StopRequested() = 0;
  // The search went through every record without finding the cut record.
  virtual void SearchFoundNothing() = 0;
  // A copy begins.
  virtual void CopyStarted(Copy copy) = 0;
  // A copy has read a source record; `next_output_number` is the number
  // that the next kept record gets.
  virtual void CopyRead(Copy copy, std::int64_t next_output_number) = 0;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_SPLIT_PROGRESS_H_
