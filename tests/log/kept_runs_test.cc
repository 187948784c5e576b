// SPDX-License-Identifier: MIT
// The keep rule over a log held in memory: for every log of the shared
// keep-rule table, each copy keeps the records, counts the drops and tells
// its progress exactly as the copy over a record file does, and stops
// where it does.
#include "log/kept_runs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "errors/step_runner.h"
#include "log/record_file.h"
#include "support/callers_log.h"
#include "support/keep_rule_cases.h"
#include "support/mem_disk.h"
#include "support/recording_split_progress.h"

namespace logsnip {
namespace {

using testing::Bytes;
using testing::Join;
using testing::KeepCase;
using testing::Pick;
using testing::RecordingSplitProgress;

// A tally as {kept, dropped fillers, dropped triple-zero records}.
std::array<std::int64_t, 3> CountsOf(const CopyTally& tally) {
  return {tally.kept, tally.dropped_filler, tally.dropped_triple_zero};
}

// The two copies of a case: records 1 to the cut record, and the rest.
std::array<CopyRange, 2> CopiesOf(const KeepCase& c) {
  const int count = static_cast<int>(c.log.size());
  return {CopyRange{Copy::kSaved, 1, c.cut + 1}, CopyRange{Copy::kNewCallers, c.cut + 2, count}};
}

// What CopyRecords makes of `range` over the log as a record file, without
// writing: its tally, its progress, and where the range stands after it.
struct OverAFile {
  CopyTally tally;
  RecordingSplitProgress progress;
  CopyRange range;
  bool finished = false;
};

OverAFile CopyOverAFile(const Bytes& log, CopyRange range, int stop_at) {
  MemDisk disk;
  disk.AddFile("callers", log);
  RecordFile source = RecordFile::OpenForReading(disk, "callers");
  StepRunner steps = StepRunner::Unhandled();
  OverAFile copy;
  copy.progress.StopAt(stop_at);
  copy.range = range;
  copy.finished = CopyRecords(copy.progress, steps, source, nullptr, copy.range, copy.tally);
  return copy;
}

class KeptRunsTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeptRunsTest, EachCopyKeepsCountsAndTellsWhatTheCopyOverAFileDoes) {
  const KeepCase& c = GetParam();
  const Bytes log = Join(c.log);
  const LogImage image(log);
  for (const CopyRange& range : CopiesOf(c)) {
    SCOPED_TRACE(range.copy == Copy::kSaved ? "saved" : "new callers");
    RecordingSplitProgress progress;
    CopyTally tally;
    CopyRange in_memory = range;
    std::vector<RecordRun> runs;
    ASSERT_TRUE(KeptRuns(progress, image, in_memory, tally, runs));
    Bytes kept;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      ASSERT_LE(runs[i].first, runs[i].last);
      if (i > 0) {
        EXPECT_GT(runs[i].first, runs[i - 1].last + 1) << "runs that touch are one run";
      }
      const auto bytes = image.Records(runs[i].first, runs[i].last);
      kept.insert(kept.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(kept, Join(Pick(c.log, range.copy == Copy::kSaved ? c.saved : c.new_callers)));

    const OverAFile file = CopyOverAFile(log, range, 0);
    EXPECT_EQ(CountsOf(tally), CountsOf(file.tally));
    EXPECT_EQ(progress.events(), file.progress.events());
    EXPECT_EQ(in_memory.first, file.range.first);
    EXPECT_EQ(in_memory.next_output, file.range.next_output);
  }
}

INSTANTIATE_TEST_SUITE_P(KeepRule, KeptRunsTest, ::testing::ValuesIn(testing::KeepRuleCases()),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST(KeptRunsStopTest, AStopRequestEndsTheCopyWhereItEndsTheCopyOverAFile) {
  const KeepCase c = testing::KeepRuleCases()[0];
  const Bytes log = Join(c.log);
  const LogImage image(log);
  const CopyRange range{Copy::kSaved, 1, static_cast<int>(c.log.size())};
  for (int stop_at = 1; stop_at <= range.last; ++stop_at) {
    RecordingSplitProgress progress;
    progress.StopAt(stop_at);
    CopyTally tally;
    CopyRange in_memory = range;
    std::vector<RecordRun> runs;
    const OverAFile file = CopyOverAFile(log, range, stop_at);
    EXPECT_EQ(KeptRuns(progress, image, in_memory, tally, runs), file.finished) << stop_at;
    EXPECT_EQ(progress.events(), file.progress.events()) << stop_at;
    EXPECT_EQ(CountsOf(tally), CountsOf(file.tally)) << stop_at;
    EXPECT_EQ(in_memory.first, file.range.first) << stop_at;
  }
}

}  // namespace
}  // namespace logsnip
