// SPDX-License-Identifier: MIT
#include "command_line/late_records.h"

#include <cstdint>

#include "errors/program_error.h"
#include "log/keep_rule.h"
#include "log/log_copy.h"
#include "log/log_reader.h"
#include "log/log_record.h"

namespace logsnip {
namespace {

// Rounds of catching up with a CALLERS file that grows while the job ends.
constexpr int kMostCatchUpRounds = 1000;

}  // namespace

std::optional<std::string> CatchUp(SplitProgress& progress, Folder& folder, SplitSoFar& split,
                                   RecordFile& saved, RecordFile& fresh,
                                   const std::function<void(const RecordFile* writing)>& writing) {
  RecordFile& callers = split.callers;
  const auto told = [&writing](const RecordFile& output) {
    return [&writing, &output](bool now) {
      if (writing) writing(now ? &output : nullptr);
    };
  };
  for (int round = 0; round < kMostCatchUpRounds; ++round) {
    if (!folder.Names(split.callers_name, split.callers_handle)) {
      return "another file took its name while logsnip ran";
    }
    const std::uint64_t old_length = callers.length();
    RaiseIfFailed(callers.RefreshLength());
    const std::uint64_t length = callers.length();
    if (length == old_length) return std::nullopt;
    if (length < old_length) return "it shrank while logsnip ran";
    if (old_length % kRecordLength != 0 || (length - old_length) % kRecordLength != 0) {
      return "it grew by a part of a record while logsnip ran";
    }
    const std::int64_t old_count = split.record_count;
    const std::int64_t count = RecordsIn(length);
    LogReader log(callers.disk(), split.callers_handle, length);
    std::int64_t first = old_count + 1;
    LogRecord last;
    if (old_count >= 1) RaiseIfFailed(log.Record(old_count, &last));
    if (old_count >= 1 && JudgedByNext(last)) {
      // Dropped before for want of a record after it; judged again below,
      // and counted then.
      first = old_count;
      --(old_count <= split.cut_record ? split.saved_tally : split.new_tally).dropped_triple_zero;
    }
    if (first <= split.cut_record) {
      LogRange again{Copy::kSaved, first, first, split.saved_tally.kept + 1};
      bool stopped = false;
      RaiseIfFailed(LogCopy(progress, log, again, split.saved_tally, saved, &stopped, told(saved)));
      ++first;
    }
    LogRange more{Copy::kNewCallers, first, count, split.new_tally.kept + 1};
    bool stopped = false;
    RaiseIfFailed(LogCopy(progress, log, more, split.new_tally, fresh, &stopped, told(fresh)));
    split.record_count = count;
  }
  return "it kept growing while logsnip ran";
}

}  // namespace logsnip
