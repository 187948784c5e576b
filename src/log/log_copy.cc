// SPDX-License-Identifier: MIT
#include "log/log_copy.h"

#include <vector>

#include "log/keep_rule.h"

namespace logsnip {

bool LogCopy(SplitProgress& progress, LogReader& log, LogRange& range, CopyTally& tally,
             RecordFile& target, const std::function<void(bool writing)>& writing) {
  std::vector<std::uint8_t> gathered;
  gathered.reserve(kOutputPiece);
  std::int64_t written = range.next_output - 1;
  const auto write = [&] {
    if (gathered.empty()) return;
    if (writing) writing(true);
    target.AppendRecords(written, gathered);
    if (writing) writing(false);
    written += static_cast<std::int64_t>(gathered.size() / LogRecord{}.size());
    gathered.clear();
  };
  for (; range.first <= range.last; ++range.first) {
    const std::int64_t index = range.first;
    progress.CopyRead(range.copy, range.next_output);
    if (progress.StopRequested()) return false;
    const LogRecord record = log.Record(index);
    bool keep = false;
    if (JudgedByNext(record)) {
      const LogRecord next = log.Record(index + 1);
      keep = Kept(record, &next);
      if (!keep) ++tally.dropped_triple_zero;
    } else {
      keep = Kept(record, nullptr);
      if (!keep) ++tally.dropped_filler;
    }
    if (!keep) continue;
    ++tally.kept;
    ++range.next_output;
    if (gathered.size() == kOutputPiece) write();
    gathered.insert(gathered.end(), record.begin(), record.end());
  }
  write();
  return true;
}

}  // namespace logsnip
