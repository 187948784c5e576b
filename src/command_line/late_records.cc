// SPDX-License-Identifier: MIT
#include "command_line/late_records.h"

#include <algorithm>

#include "errors/error_number.h"
#include "errors/step_runner.h"
#include "log/log_record.h"

namespace logsnip {
namespace {

// Rounds of catching up with a CALLERS file that grows while the job ends.
constexpr int kMostCatchUpRounds = 1000;

}  // namespace

std::optional<std::string> CatchUp(SplitProgress& progress, Folder& folder, SplitSoFar& split,
                                   RecordFile& saved, RecordFile& fresh) {
  StepRunner steps = StepRunner::Unhandled();
  RecordFile& callers = split.callers;
  for (int round = 0; round < kMostCatchUpRounds; ++round) {
    if (!folder.Names(split.callers_name, split.callers_handle)) {
      return "another file took its name while logsnip ran";
    }
    const std::uint64_t old_length = callers.length();
    callers.RefreshLength();
    const std::uint64_t length = callers.length();
    if (length == old_length) return std::nullopt;
    if (length < old_length) return "it shrank while logsnip ran";
    if (old_length % kRecordLength != 0 || (length - old_length) % kRecordLength != 0) {
      return "it grew by a part of a record while logsnip ran";
    }
    const int old_count = split.job.record_count;
    const int count = callers.RecordCount();
    int first = FirstRecordToJudge(callers, old_count);
    if (first == old_count) {
      // Dropped before; judged again below, and counted then.
      --(old_count <= split.job.cut_record ? split.saved_tally : split.new_tally)
            .dropped_triple_zero;
    }
    if (first <= split.job.cut_record) {
      CopyRange again{Copy::kSaved, first, first, split.saved_tally.kept + 1};
      CopyRecords(progress, steps, callers, &saved, again, split.saved_tally);
      ++first;
    }
    CopyRange more{Copy::kNewCallers, first, count, split.new_tally.kept + 1};
    CopyRecords(progress, steps, callers, &fresh, more, split.new_tally);
    split.job.record_count = count;
  }
  return "it kept growing while logsnip ran";
}

}  // namespace logsnip
