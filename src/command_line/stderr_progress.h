// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_STDERR_PROGRESS_H_
#define LOGSNIP_COMMAND_LINE_STDERR_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "command_line/job_failure.h"
#include "log/split_progress.h"

namespace logsnip {

// The progress of the command-line form: one line on standard error,
// "logsnip: searching: record N" or "logsnip: writing NAME: record N",
// rewritten in place at most ten times a second, and only when `shown`
// (standard error is a terminal). Stopping is asked of `pending_signal`
// (the number of a signal that has arrived, or 0): the first signal it
// gives stays, so that every later look sees it too, and comes back as
// the stop of the job (StopBySignal), which each stage hands up like a
// failure so that the job removes its temporary files and main ends by
// that signal. Writes to the stream raise nothing; a failed write just
// shows nothing.
class StderrProgress final : public SplitProgress {
 public:
  StderrProgress(std::FILE* stream, bool shown, std::string saved_name,
                 std::function<int()> pending_signal);
  // Clears the line if anything was shown.
  ~StderrProgress() override;
  StderrProgress(const StderrProgress&) = delete;
  StderrProgress& operator=(const StderrProgress&) = delete;

  void SearchStarted() override;
  void SearchRead(std::int64_t number) override;
  // Whether a signal has arrived (CheckSignals is its stop).
  bool StopRequested() override;
  void SearchFoundNothing() override;
  void CopyStarted(Copy copy) override;
  void CopyRead(Copy copy, std::int64_t next_output_number) override;

  // The stop of the job when a signal has arrived, at this look or an
  // earlier one; no failure when none has.
  JobFailure CheckSignals();
  // Clears the progress line, so that a message can follow.
  void Clear();

 private:
  void Show(const std::string& what, std::int64_t number);

  std::FILE* stream_;
  bool shown_;
  std::string saved_name_;
  std::function<int()> pending_signal_;
  int signal_number_ = 0;  // the first signal seen, 0 for none yet
  std::chrono::steady_clock::time_point last_shown_{};
  std::size_t line_length_ = 0;  // of the line on the terminal now
};

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_STDERR_PROGRESS_H_
