// SPDX-License-Identifier: MIT
// The one search for the cut: from the last record back to the first, the
// first record that passes the test being the cut, over either record
// source.
#include "log/date_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "log/log_reader.h"
#include "log/record_file.h"
#include "support/callers_log.h"
#include "support/core_values.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using testing::Join;
using testing::OpenedForReading;
using testing::Record;
using Outcome = CutSearch::Outcome;

// The first word of a record (the records of these logs are named "A",
// "B", ...).
std::string NameOf(const LogRecord& record) {
  // A record with no space in it is taken whole as its name, since the search then stops at the
  // end; an empty record gives an empty name.
  const auto end = std::find(record.begin(), record.end(), ' ');
  return {record.begin(), end};
}

// Writes down what the search showed it and stops where it is told.
class RecordingObserver final : public SearchObserver {
 public:
  explicit RecordingObserver(std::int64_t stop_at) : stop_at_(stop_at) {}
  SearchStep AtRecord(std::int64_t number, const SystemFailure& failure) override {
    seen.push_back({number, failure.number});
    if (number == stop_at_) return SearchStep::kStop;
    return failure.ok() ? SearchStep::kGoOn : SearchStep::kFail;
  }
  std::vector<std::pair<std::int64_t, ErrorNumber>> seen;

 private:
  std::int64_t stop_at_;
};

struct SearchCase {
  const char* what;
  std::vector<std::string> log;  // record names
  std::set<std::string> cut;     // the names that pass the test
  int failing_read;              // the nth read of the disk fails; 0: none
  std::int64_t stop_at;          // the observer stops at this record; 0: never
  CutSearch result;
  std::vector<std::string> tested;
};

class SearchForCutTest : public ::testing::TestWithParam<SearchCase> {};

// Each case over both sources, with and without an observer, gives the
// same outcome and tests the same records.
TEST_P(SearchForCutTest, TakesTheFirstRecordFromTheEndThatPasses) {
  const SearchCase& c = GetParam();
  std::vector<std::string> records;
  for (const std::string& name : c.log) records.push_back(Record(name));
  for (bool reader : {false, true}) {
    for (bool observed : {false, true}) {
      if (c.stop_at != 0 && !observed) continue;
      MemDisk disk;
      disk.AddFile("callers", Join(records));
      FaultyDisk faulty(disk);
      if (c.failing_read != 0)
        faulty.FailAt(DiskCall::kRead, c.failing_read, ErrorNumber::kDiskMediaError);
      RecordFile callers = OpenedForReading(faulty, "callers");
      FileHandle folder = -1;
      FileHandle handle = -1;
      ASSERT_TRUE(faulty.OpenFolder(".", &folder).ok());
      ASSERT_TRUE(faulty.OpenInFolder(folder, "callers", OpenIntent::kRead, &handle).ok());
      LogReader log(faulty, handle, callers.length());
      RecordFileSource file_source(callers);
      LogReaderSource reader_source(log);
      RecordSource& source = reader ? static_cast<RecordSource&>(reader_source) : file_source;
      RecordingObserver observer(c.stop_at);
      std::vector<std::string> tested;
      const CutSearch search = SearchForCut(
          source, static_cast<std::int64_t>(c.log.size()),
          [&](const LogRecord& record) {
            tested.push_back(NameOf(record));
            return c.cut.contains(NameOf(record));
          },
          observed ? &observer : nullptr);
      EXPECT_EQ(search, c.result) << c.what << (reader ? ", log reader" : ", record file");
      EXPECT_EQ(tested, c.tested) << c.what;
      if (observed) {
        // Each record read is shown, from the end, before it is tested;
        // the one it stopped or failed at is not tested.
        const bool ended_early =
            search.outcome == Outcome::kStopped || search.outcome == Outcome::kFailed;
        ASSERT_EQ(observer.seen.size(), tested.size() + (ended_early ? 1 : 0)) << c.what;
        for (std::size_t i = 0; i < observer.seen.size(); ++i) {
          EXPECT_EQ(observer.seen[i].first, static_cast<std::int64_t>(c.log.size() - i));
        }
      }
      ASSERT_TRUE(faulty.Close(handle).ok());
      ASSERT_TRUE(faulty.Close(folder).ok());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, SearchForCutTest,
    ::testing::Values(SearchCase{"the last record is the cut",
                                 {"A", "B", "C"},
                                 {"C"},
                                 0,
                                 0,
                                 {Outcome::kFound, 3},
                                 {"C"}},
                      SearchCase{"the highest of two that pass",
                                 {"A", "B", "C", "D"},
                                 {"B", "C"},
                                 0,
                                 0,
                                 {Outcome::kFound, 3},
                                 {"D", "C"}},
                      SearchCase{"the first record is the cut",
                                 {"A", "B", "C"},
                                 {"A"},
                                 0,
                                 0,
                                 {Outcome::kFound, 1},
                                 {"C", "B", "A"}},
                      SearchCase{
                          "none passes", {"A", "B"}, {}, 0, 0, {Outcome::kNotFound}, {"B", "A"}},
                      SearchCase{"an empty log", {}, {"A"}, 0, 0, {Outcome::kNotFound}, {}},
                      SearchCase{"stopped at the second record",
                                 {"A", "B", "C"},
                                 {"A"},
                                 0,
                                 2,
                                 {Outcome::kStopped},
                                 {"C"}},
                      SearchCase{"the first read fails",
                                 {"A", "B", "C"},
                                 {"A"},
                                 1,
                                 0,
                                 {Outcome::kFailed, 0, Refusal(ErrorNumber::kDiskMediaError), 3},
                                 {}}),
    [](const auto& param_info) {
      std::string name = param_info.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// The interactive form's source keeps the rule of record numbers: a record
// above 32767 inside the file fails with Overflow, where the log reader
// reads it.
TEST(SearchForCutTest, ARecordFileSourceRefusesARecordAbove32767) {
  MemDisk disk;
  std::vector<std::string> records(kMaxRecordNumber + 1, Record("A"));
  records.front() = Record("CUT");
  disk.AddFile("callers", Join(records));
  RecordFile callers = OpenedForReading(disk, "callers");
  const auto is_cut = [](const LogRecord& record) { return NameOf(record) == "CUT"; };
  RecordFileSource file_source(callers);
  EXPECT_EQ(
      SearchForCut(file_source, callers.RecordCount(), is_cut),
      (CutSearch{Outcome::kFailed, 0, Refusal(ErrorNumber::kOverflow), kMaxRecordNumber + 1}));
  FileHandle folder = -1;
  FileHandle handle = -1;
  ASSERT_TRUE(disk.OpenFolder(".", &folder).ok());
  ASSERT_TRUE(disk.OpenInFolder(folder, "callers", OpenIntent::kRead, &handle).ok());
  LogReader log(disk, handle, callers.length());
  LogReaderSource reader_source(log);
  EXPECT_EQ(SearchForCut(reader_source, log.RecordCount(), is_cut),
            (CutSearch{Outcome::kFound, 1}));
  ASSERT_TRUE(disk.Close(handle).ok());
  ASSERT_TRUE(disk.Close(folder).ok());
}

}  // namespace
}  // namespace logsnip
