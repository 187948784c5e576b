// SPDX-License-Identifier: MIT
// The search for the cut record over the in-memory disk: from the last
// record to the first, each read reported and followed by its stop
// question, the first record that passes the test being the cut record.
#include "log/date_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "log/record_file.h"
#include "support/callers_log.h"
#include "support/failure_log.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"
#include "support/record_file_at.h"
#include "support/recording_split_progress.h"

namespace logsnip {
namespace {

using testing::FailureLog;
using testing::Join;
using testing::Record;
using testing::RecordingSplitProgress;
using testing::StepFailure;
using Outcome = SearchResult::Outcome;

// The first word of a record (the records of these logs are named "A",
// "B", ...).
std::string NameOf(const LogRecord& record) {
  const auto end = std::find(record.begin(), record.end(), ' ');
  return {record.begin(), end};
}

struct SearchCase {
  const char* what;
  std::vector<std::string> log;  // record names
  int record_count;              // where the search starts
  std::set<std::string> cut;     // the names that pass the test
  int stop_at;                   // the stop question answered yes; 0: none
  Outcome outcome;
  int cut_record;
  std::vector<std::string> tested;  // the records tested, in order
  std::vector<std::string> events;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
  *out << c.what;
}

class FindCutRecordTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindCutRecordTest, ScansFromTheLastRecordToTheFirst) {
  const SearchCase& c = GetParam();
  std::vector<std::string> records;
  for (const std::string& name : c.log) records.push_back(Record(name));
  MemDisk disk;
  disk.AddFile("callers", Join(records));
  RecordFile callers = testing::OpenForReadingAt(disk, "callers");
  RecordingSplitProgress progress;
  progress.StopAt(c.stop_at);
  FailureLog failures;
  StepRunner steps(failures);
  std::vector<std::string> tested;
  const SearchResult result =
      FindCutRecord(progress, steps, callers, c.record_count, [&](const LogRecord& record) {
        tested.push_back(NameOf(record));
        return c.cut.contains(NameOf(record));
      });
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(result.cut_record, c.cut_record);
  EXPECT_EQ(tested, c.tested);
  EXPECT_EQ(progress.events(), c.events);
  EXPECT_TRUE(failures.failures().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Logs, FindCutRecordTest,
    ::testing::Values(SearchCase{"TheLastRecordIsTheCut",
                                 {"A", "B", "C"},
                                 3,
                                 {"C"},
                                 0,
                                 Outcome::kFound,
                                 3,
                                 {"C"},
                                 {"search", "read 3", "stop?"}},
                      SearchCase{
                          "TheCutIsTheLastOfSeveralThatPass",
                          {"A", "B", "C", "D"},
                          4,
                          {"A", "B"},
                          0,
                          Outcome::kFound,
                          2,
                          {"D", "C", "B"},
                          {"search", "read 4", "stop?", "read 3", "stop?", "read 2", "stop?"}},
                      SearchCase{"Record1IsTheCut",
                                 {"A", "B"},
                                 2,
                                 {"A"},
                                 0,
                                 Outcome::kFound,
                                 1,
                                 {"B", "A"},
                                 {"search", "read 2", "stop?", "read 1", "stop?"}},
                      SearchCase{"NoRecordPasses",
                                 {"A", "B"},
                                 2,
                                 {},
                                 0,
                                 Outcome::kNotFound,
                                 0,
                                 {"B", "A"},
                                 {"search", "read 2", "stop?", "read 1", "stop?", "nothing"}},
                      SearchCase{"AnEmptyLogHasNoCut",
                                 {},
                                 0,
                                 {"A"},
                                 0,
                                 Outcome::kNotFound,
                                 0,
                                 {},
                                 {"search", "nothing"}},
                      SearchCase{"TheSearchStartsAtTheRecordCountItIsGiven",
                                 {"A", "B", "C", "D"},
                                 2,
                                 {"D"},
                                 0,
                                 Outcome::kNotFound,
                                 0,
                                 {"B", "A"},
                                 {"search", "read 2", "stop?", "read 1", "stop?", "nothing"}},
                      SearchCase{"AStopBeforeTheTestAbandonsTheSearch",
                                 {"A", "B", "C"},
                                 3,
                                 {"B"},
                                 2,
                                 Outcome::kAbandoned,
                                 0,
                                 {"C"},
                                 {"search", "read 3", "stop?", "read 2", "stop?"}},
                      SearchCase{"AStopAtTheFirstRecordTestsNothing",
                                 {"A"},
                                 1,
                                 {"A"},
                                 1,
                                 Outcome::kAbandoned,
                                 0,
                                 {},
                                 {"search", "read 1", "stop?"}}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST(FindCutRecordFailureTest, AFailedReadGoesToTheStepsUnderItsLineAndTheScanGoesOn) {
  MemDisk disk;
  disk.AddFile("callers", Join({Record("A"), Record("B"), Record("C")}));
  FaultyDisk faulty(disk);
  faulty.FailAt(DiskCall::kRead, 1, ErrorNumber::kDiskMediaError);
  RecordFile callers = testing::OpenForReadingAt(faulty, "callers");
  RecordingSplitProgress progress;
  FailureLog failures;
  StepRunner steps(failures);
  const SearchResult result = FindCutRecord(progress, steps, callers, 3,
                                            [](const LogRecord& r) { return NameOf(r) == "B"; });
  EXPECT_EQ(failures.failures(),
            (std::vector<StepFailure>{{Line::k230, ErrorNumber::kDiskMediaError}}));
  // Record 3's step ended at the failed read, before it was reported.
  EXPECT_EQ(progress.events(), (std::vector<std::string>{"search", "stop?", "read 2", "stop?"}));
  EXPECT_EQ(result.outcome, Outcome::kFound);
  EXPECT_EQ(result.cut_record, 2);
}

}  // namespace
}  // namespace logsnip
