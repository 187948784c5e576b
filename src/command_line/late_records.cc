// SPDX-License-Identifier: MIT
#include "command_line/late_records.h"

#include <cstdint>

#include "command_line/folder.h"
#include "errors/error_number.h"
#include "log/callers_names.h"
#include "log/keep_rule.h"
#include "log/log_copy.h"
#include "log/log_reader.h"
#include "log/log_record.h"

namespace logsnip {
namespace {

// Rounds of catching up with a CALLERS file that grows while the job ends.
constexpr int kMostCatchUpRounds = 1000;

// One copy of `range` into `output`, named `name`: a failure to read is
// about callers, one to write about the output; a signal stops it.
JobFailure CopyInto(StderrProgress& progress, LogReader& log, LogRange& range, CopyTally& tally,
                    RecordFile& output, std::string_view name) {
  // LogCopy reports through the callback whether it is writing, which is the only way to tell
  // afterwards which of the two files a failure concerns.
  bool writing = false;
  bool stopped = false;
  JobFailure failure = JobFailureOf(LogCopy(progress, log, range, tally, output, &stopped,
                                            [&writing](bool now) { writing = now; }),
                                    JobAction::kRead);
  // A stop comes before any disk failure, and the signal itself is fetched from `progress`.
  if (stopped) return progress.CheckSignals();
  if (!failure) return failure;
  // The failure was built as a read, so its action is corrected when the output was at fault.
  if (writing) failure.action = JobAction::kWrite;
  return About(failure, writing ? name : kCallersName);
}

}  // namespace

JobFailure CatchUp(StderrProgress& progress, Folder& folder, SplitSoFar& split, RecordFile& saved,
                   std::string_view saved_name, RecordFile& fresh, std::string_view fresh_name,
                   std::optional<std::string>* refusal) {
  RecordFile& callers = split.callers;
  refusal->reset();
  // Each round takes in what was appended since the previous one. The only successful end without
  // a refusal is a round that finds the length unchanged.
  for (int round = 0; round < kMostCatchUpRounds; ++round) {
    bool names = false;
    if (JobFailure failure = folder.Names(split.callers_name, split.callers_handle, &names)) {
      return About(failure, kCallersName);
    }
    if (!names) {
      *refusal = "another file took its name while logsnip ran";
      return {};
    }
    const std::uint64_t old_length = callers.length();
    if (JobFailure failure =
            JobFailureOf(callers.RefreshLength(), JobAction::kExamine, kCallersName)) {
      return About(failure, kCallersName);
    }
    const std::uint64_t length = callers.length();
    if (length == old_length) return {};
    if (length < old_length) {
      *refusal = "it shrank while logsnip ran";
      return {};
    }
    // Both the old end and the growth must fall on record boundaries. Were a record 100 bytes,
    // growing from 300 to 450 would be refused, and so would 350 to 450, whose old last record was
    // copied incomplete.
    if (old_length % kRecordLength != 0 || (length - old_length) % kRecordLength != 0) {
      *refusal = "it grew by a part of a record while logsnip ran";
      return {};
    }
    const std::int64_t old_count = split.record_count;
    const std::int64_t count = RecordsIn(length);
    LogReader log(callers.disk(), split.callers_handle, length);
    bool judged_again = false;
    // The old last record is read again because its verdict may depend on a record that did not
    // exist then.
    if (old_count >= 1) {
      LogRecord record{};
      if (JobFailure failure =
              JobFailureOf(log.Record(old_count, &record), JobAction::kRead, kCallersName)) {
        return About(failure, kCallersName);
      }
      judged_again = JudgedByNext(record);
    }
    std::int64_t first = old_count + 1;
    if (judged_again) {
      // Dropped before for want of a record after it; judged again below,
      // and counted then.
      first = old_count;
      // Takes back the earlier drop from the tally of the output the record belongs to; without
      // this it would be counted twice.
      --(old_count <= split.cut_record ? split.saved_tally : split.new_tally).dropped_triple_zero;
    }
    // True when the record judged again is the last one before the cut. With 10 records read, the
    // cut at 10 and 12 now, record 10 goes to the saved file and 11 to 12 to the new one; with the
    // cut at 6, all of 10 to 12 go to the new one.
    if (first <= split.cut_record) {
      LogRange again{Copy::kSaved, first, first, split.saved_tally.kept + 1};
      if (JobFailure failure =
              CopyInto(progress, log, again, split.saved_tally, saved, saved_name)) {
        return failure;
      }
      ++first;
    }
    LogRange more{Copy::kNewCallers, first, count, split.new_tally.kept + 1};
    if (JobFailure failure = CopyInto(progress, log, more, split.new_tally, fresh, fresh_name)) {
      return failure;
    }
    // Moved on only after both copies succeeded, so the next round starts right after the last
    // record handled.
    split.record_count = count;
  }
  *refusal = "it kept growing while logsnip ran";
  return {};
}

}  // namespace logsnip
