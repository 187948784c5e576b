// SPDX-License-Identifier: MIT
#include "command_line/stderr_progress.h"

#include <utility>

#include "log/callers_names.h"

namespace logsnip {
namespace {

// Turns the callbacks of a split into one terminal line, and its stop question into a look for a
// signal. SearchRead and CopyRead both go through Show, which drops an update that comes too soon.
// Show and Clear share line_length_, which tells how much must be blanked.
constexpr std::chrono::milliseconds kInterval{100};  // ten updates a second

}  // namespace

StderrProgress::StderrProgress(std::FILE* stream, bool shown, std::string saved_name,
                               std::function<int()> pending_signal)
    : stream_(stream),
      shown_(shown),
      saved_name_(std::move(saved_name)),
      pending_signal_(std::move(pending_signal)) {}

StderrProgress::~StderrProgress() {
  Clear();
}

void StderrProgress::SearchStarted() {}

void StderrProgress::SearchRead(std::int64_t number) {
  if (shown_) Show("searching", number);
}

bool StderrProgress::StopRequested() {
  return CheckSignals().stopped();
}

void StderrProgress::SearchFoundNothing() {}

void StderrProgress::CopyStarted(Copy /*copy*/) {}

void StderrProgress::CopyRead(Copy copy, std::int64_t next_output_number) {
  if (!shown_) return;
  Show("writing " + (copy == Copy::kSaved ? saved_name_ : std::string(kNewCallersName)),
       next_output_number);
}

JobFailure StderrProgress::CheckSignals() {
  if (signal_number_ == 0) signal_number_ = pending_signal_();
  if (signal_number_ == 0) return {};
  return StopBySignal(signal_number_);
}

void StderrProgress::Clear() {
  // Stays 0 while shown_ is false, so the stream is then never written to.
  if (line_length_ == 0) return;
  // The empty string padded to line_length_ gives the spaces that overwrite the line.
  std::fprintf(stream_, "\r%*s\r", static_cast<int>(line_length_), "");
  std::fflush(stream_);
  line_length_ = 0;
}

void StderrProgress::Show(const std::string& what, std::int64_t number) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // A dropped update is not kept for later; the next call after the interval shows its own number.
  if (now - last_shown_ < kInterval) return;
  last_shown_ = now;
  std::string line = "logsnip: " + what + ": record " + std::to_string(number);
  const std::size_t length = line.size();
  // After 40 bytes, a line of 34 gets 6 spaces, and line_length_ stays 40.
  if (length < line_length_) line.append(line_length_ - length, ' ');
  std::fprintf(stream_, "\r%s", line.c_str());
  std::fflush(stream_);
  line_length_ = std::max(length, line_length_);
}

}  // namespace logsnip
