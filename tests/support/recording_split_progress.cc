// SPDX-License-Identifier: MIT
#include "support/recording_split_progress.h"

namespace logsnip::testing {
namespace {

std::string NameOf(Copy copy) {
  return copy == Copy::kSaved ? "saved" : "new";
}

}  // namespace

void RecordingSplitProgress::SearchStarted() {
  events_.emplace_back("search");
}

void RecordingSplitProgress::SearchRead(std::int64_t number) {
  events_.push_back("read " + std::to_string(number));
}

bool RecordingSplitProgress::StopRequested() {
  events_.emplace_back("stop?");
  // Counts from construction and is not reset by StopAt, so questions already asked count towards
  // the nth.
  ++questions_;
  // After StopAt(2), the first question gives 1 >= 2, no; the second and later ones give yes. The
  // test for a positive stop_at_ keeps 0 from matching every question.
  return stop_at_ > 0 && questions_ >= stop_at_;
}

void RecordingSplitProgress::SearchFoundNothing() {
  events_.emplace_back("nothing");
}

void RecordingSplitProgress::CopyStarted(Copy copy) {
  events_.push_back("copy " + NameOf(copy));
}

void RecordingSplitProgress::CopyRead(Copy copy, std::int64_t next_output_number) {
  events_.push_back(NameOf(copy) + " " + std::to_string(next_output_number));
}

}  // namespace logsnip::testing
