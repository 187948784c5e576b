// SPDX-License-Identifier: MIT
#include "command_line/late_records.h"

#include <thread>
#include <vector>

#include "errors/error_number.h"
#include "errors/step_runner.h"
#include "log/log_record.h"

namespace logsnip {
namespace {

// Rounds of catching up with a CALLERS file that grows while the job ends.
constexpr int kMostCatchUpRounds = 1000;

}  // namespace

std::optional<std::string> CatchUp(SplitProgress& progress, SplitSoFar& split, RecordFile& saved,
                                   RecordFile& fresh) {
  StepRunner steps = StepRunner::Unhandled();
  RecordFile& callers = split.callers;
  for (int round = 0; round < kMostCatchUpRounds; ++round) {
    if (!callers.IsAt(split.callers_path)) return "another file took its name while logsnip ran";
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

int AppendLateRecords(SplitSoFar& split, std::chrono::milliseconds settle_time) {
  StepRunner steps = StepRunner::Unhandled();
  RecordFile& callers = split.callers;
  if (settle_time.count() > 0) std::this_thread::sleep_for(settle_time);
  const std::uint64_t old_length = callers.length();
  callers.RefreshLength();
  if (callers.length() <= old_length || old_length % kRecordLength != 0) return 0;
  const int old_count = split.job.record_count;
  const auto count = static_cast<int>(callers.length() / kRecordLength);
  std::vector<std::uint8_t> bytes;
  int added = 0;
  for (int index = FirstRecordToJudge(callers, old_count); index <= count; ++index) {
    callers.Read(index);
    if (!KeepRecord(steps, callers, index)) continue;
    bytes.insert(bytes.end(), callers.buffer().begin(), callers.buffer().end());
    ++added;
  }
  if (added == 0) return 0;
  Disk& disk = callers.disk();
  FileHandle handle = -1;
  if (ErrorNumber error = disk.OpenForAppending(split.callers_path, &handle);
      error != ErrorNumber::kNone) {
    Raise(error);
  }
  ErrorNumber error = disk.Append(handle, bytes);
  if (error == ErrorNumber::kNone) error = disk.Sync(handle);
  const ErrorNumber closed = disk.Close(handle);
  if (error == ErrorNumber::kNone) error = closed;
  if (error != ErrorNumber::kNone) Raise(error);
  split.job.record_count = count;
  return added;
}

}  // namespace logsnip
