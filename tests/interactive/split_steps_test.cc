// SPDX-License-Identifier: MIT
// The keep rule and the two copies of the split over the in-memory disk:
// what each copy keeps and drops, the numbers its output records get, where
// a stop request ends it, and that a copy without a target decides the
// same without writing.
#include "interactive/split_steps.h"
#include "log/log_split.h"
#include "log/name_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "log/record_file.h"
#include "support/callers_log.h"
#include "support/core_values.h"
#include "support/failure_log.h"
#include "support/keep_rule_cases.h"
#include "support/mem_disk.h"
#include "support/record_file_at.h"
#include "support/recording_split_progress.h"

namespace logsnip {
namespace {

using testing::CreatedNew;
using testing::FieldOf;
using testing::OpenedForReading;
using testing::ReadOf;

using testing::Activity;
using testing::BlankFiller;
using testing::Bytes;
using testing::Call;
using testing::FailureLog;
using testing::Join;
using testing::KeepRuleCases;
using testing::OutputFile;
using testing::Pick;
using testing::Record;
using testing::RecordingSplitProgress;
using testing::TripleZero;
using testing::ZeroFiller;

// A tally as {kept, dropped fillers, dropped triple-zero records}.
using Counts = std::array<std::int64_t, 3>;

Counts CountsOf(const CopyTally& tally) {
  return {tally.kept, tally.dropped_filler, tally.dropped_triple_zero};
}

// An output file whose records from number `first` on are `records`: the
// records before `first` read as zeros, and the file ends with a whole
// 128-byte block.
Bytes OutputFrom(int first, const std::vector<std::string>& records) {
  // Record numbers start at 1, so `first` of 1 gives no leading zeros and `first` of 3 gives two
  // records of them. A `first` below 1 would turn into a huge size in the cast.
  Bytes bytes(static_cast<std::size_t>(first - 1) * testing::kRecordBytes, 0);
  const Bytes joined = Join(records);
  bytes.insert(bytes.end(), joined.begin(), joined.end());
  // The integer division rounds up to the next multiple of 128: 130 bytes give 257 / 128 = 2
  // blocks, so 256, while 128 stays 128 and an empty file stays empty. The added bytes are zeros.
  bytes.resize((bytes.size() + 127) / 128 * 128, 0);
  return bytes;
}

// The record starts as zeros, so a shorter text leaves zeros behind it rather than blanks. The
// copy does not check the length: the text must be no longer than a record.
LogRecord AsRecord(const std::string& text) {
  LogRecord record{};
  std::copy(text.begin(), text.end(), record.begin());
  return record;
}

// A CALLERS file on the in-memory disk, opened for reading, and the steps
// to run the split's calls under.
class SplitTest : public ::testing::Test {
 protected:
  RecordFile OpenLog(const std::vector<std::string>& log) {
    disk_.AddFile("callers", Join(log));
    return OpenedForReading(disk_, "callers");
  }
  // The bytes of an output file, closing it first.
  Bytes BytesOf(RecordFile& file, const std::string& path) {
    // A failed close raises here instead of showing up later as a puzzling byte mismatch. The file
    // is closed afterwards, so the tests call this once they have finished writing to it.
    RaiseIfFailed(file.Close());
    // A path with no file reads as empty, so an expected value of no bytes does not tell an empty
    // output from a missing one.
    return disk_.FileBytes(path).value_or(Bytes{});
  }

  MemDisk disk_;
  RecordingSplitProgress progress_;
  // Must stay declared before `steps_`, which is built from it: members are constructed in the
  // order of their declaration.
  FailureLog failures_;
  StepRunner steps_{failures_};
};

// The two calls differ only in their last argument, so comparing output bytes shows which of them
// was copied and in what order.
const std::string kCallA = Call("12-01-87", "A");
const std::string kCallB = Call("12-01-87", "B");
// Has both the "on at" date of a call and the three zeros of a triple-zero record, so it shows
// which of the two rules wins. In KeepLog() it stands before an activity record and is dropped.
const std::string kCallAndTripleZero = Record("X on at 12-09-87 0  0  0");

struct KeepRecordCase {
  const char* what;
  // Counts from 1, like the record numbers handed to ReadOf and KeepRecord; the test subtracts 1
  // to index the vector.
  int index;  // of a record of KeepLog()
  bool kept;
  Counts tally;  // what dropping it counts
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to be
// in the namespace of the type. Without it a failure would show the raw bytes of the case.
void PrintTo(const KeepRecordCase& c, std::ostream* out) {
  *out << c.what;
}

// The order matters, because the record after a triple-zero record decides its fate: record 4
// stands before the call in record 5 and is kept, record 6 stands before activity and is dropped,
// and record 10 has nothing after it and is dropped. Inserting a record shifts the indexes in the
// cases below.
std::vector<std::string> KeepLog() {
  return {kCallA,       BlankFiller(), ZeroFiller(),       TripleZero(), kCallB,
          TripleZero(), Activity(),    kCallAndTripleZero, Activity(),   TripleZero()};
}

class KeepRecordTest : public SplitTest, public ::testing::WithParamInterface<KeepRecordCase> {};

TEST_P(KeepRecordTest, KeepsOrDropsTheRecordInTheBuffer) {
  const KeepRecordCase& c = GetParam();
  const std::vector<std::string> log = KeepLog();
  RecordFile source = OpenLog(log);
  CopyTally tally;
  // KeepRecord judges the record already in the buffer, so the read has to come first.
  ReadOf(source, c.index);
  EXPECT_EQ(KeepRecord(steps_, source, c.index, &tally), c.kept);
  // KeepRecord counts drops and leaves `kept` alone, which is why the kept cases expect {0, 0, 0}.
  // Kept records show up in the tally of CopyRecords instead.
  EXPECT_EQ(CountsOf(tally), c.tally);
  if (c.kept) {
    // A kept record is in the buffer, even after a look-ahead.
    EXPECT_EQ(source.buffer(), AsRecord(log[static_cast<std::size_t>(c.index - 1)]));
  }
  // Read again, because after a dropped record the buffer may hold the neighbour fetched by the
  // look-ahead, and the second call would then judge the wrong record.
  ReadOf(source, c.index);
  EXPECT_EQ(KeepRecord(steps_, source, c.index), c.kept) << "without a tally";
  // Covers the last record too: finding no record after number 10 is an ordinary answer and must
  // not be logged as a failure.
  EXPECT_TRUE(failures_.failures().empty());
}

// GoogleTest builds the test names from `what`, so each text must be unique within the suite and
// made of letters and digits, without blanks.
INSTANTIATE_TEST_SUITE_P(
    Records, KeepRecordTest,
    ::testing::Values(KeepRecordCase{"ACall", 1, true, {0, 0, 0}},
                      KeepRecordCase{"AFillerOfBlanks", 2, false, {0, 1, 0}},
                      KeepRecordCase{"AFillerOfZeros", 3, false, {0, 1, 0}},
                      KeepRecordCase{"ATripleZeroRecordBeforeACall", 4, true, {0, 0, 0}},
                      KeepRecordCase{"ATripleZeroRecordBeforeAnOrdinaryOne", 6, false, {0, 0, 1}},
                      KeepRecordCase{"AnOrdinaryRecord", 7, true, {0, 0, 0}},
                      KeepRecordCase{"ACallThatIsATripleZeroRecord", 8, false, {0, 0, 1}},
                      KeepRecordCase{"ATripleZeroRecordAtTheEnd", 10, false, {0, 0, 1}}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// 1 a call, 2 a filler, 3 a triple-zero record before 4 a call, 5 activity,
// 6 a triple-zero record before 7 a filler.
std::vector<std::string> CopyLog() {
  // Records 1, 3, 4 and 5 are kept, 2 and 7 are dropped fillers and 6 is a dropped triple-zero
  // record, since a filler after it is not a call. A copy of the whole log therefore tallies {4,
  // 2, 1}.
  return {kCallA, BlankFiller(), TripleZero(), kCallB, Activity(), TripleZero(), ZeroFiller()};
}

struct CopyCase {
  const char* what;
  // Written as {copy, first source record, last source record, next output number}, with both ends
  // of the range included: {Copy::kSaved, 4, 5, 3} copies records 4 and 5 to output records 3 and
  // 4.
  CopyRange range;
  bool to_target;  // false: a null target
  // Counts the questions, not the records kept. The question comes once for each source record
  // before that record is handled, so a stop at 4 leaves three records done.
  int stop_at;     // the stop question answered yes; 0: none
  bool finished;
  Counts tally;
  // One past `last` after a finished copy; after a stop, the record that was announced but not
  // handled.
  int first_after;  // the range after the copy
  // The starting output number plus the records kept; dropped records do not use up a number.
  int next_output_after;
  Bytes target;  // what the target holds after
  std::vector<std::string> events;
};

void PrintTo(const CopyCase& c, std::ostream* out) {
  *out << c.what;
}

class CopyRecordsTest : public SplitTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyRecordsTest, CopiesTheKeptRecordsOfItsRange) {
  const CopyCase& c = GetParam();
  RecordFile source = OpenLog(CopyLog());
  // Created even for the null-target cases, so that the byte check below can show that it stayed
  // empty.
  RecordFile target = CreatedNew(disk_, "out");
  progress_.StopAt(c.stop_at);
  // CopyRecords advances the range it is given, and the parameter is const, so the test works on
  // its own copy.
  CopyRange range = c.range;
  CopyTally tally;
  EXPECT_EQ(CopyRecords(progress_, steps_, source, c.to_target ? &target : nullptr, range, tally),
            c.finished);
  EXPECT_EQ(CountsOf(tally), c.tally);
  EXPECT_EQ(range.first, c.first_after);
  EXPECT_EQ(range.next_output, c.next_output_after);
  // The copy moves `first` and `next_output` but must leave the end of the range as it was.
  EXPECT_EQ(range.last, c.range.last);
  EXPECT_EQ(progress_.events(), c.events);
  EXPECT_EQ(BytesOf(target, "out"), c.target);
  // Checked after BytesOf has closed the target, so a write made by the close would be caught as
  // well.
  if (!c.to_target) {
    EXPECT_TRUE(disk_.CallsOf(DiskCall::kWrite).empty());
  }
  EXPECT_TRUE(failures_.failures().empty());
}

// One pair for each of the seven source records. The number is the output number the record would
// get if kept, announced before the decision, so it repeats after a drop: record 2 is announced as
// 2 and dropped, and record 3 is announced as 2 again. Records 6 and 7 both show 5.
const std::vector<std::string> kWholeCopyEvents = {
    "saved 1", "stop?",   "saved 2", "stop?",   "saved 2", "stop?",   "saved 3",
    "stop?",   "saved 4", "stop?",   "saved 5", "stop?",   "saved 5", "stop?"};

// In the stop case the fourth question is answered yes: records 1 to 3 are done, giving two kept
// and one filler dropped, so the range is left at record 4 with output number 3. In the look-ahead
// case the range is record 3 alone, and it is kept because record 4, outside the range, is a call.
// An empty range has `first` above `last`; it counts as finished and asks nothing.
INSTANTIATE_TEST_SUITE_P(Ranges, CopyRecordsTest,
                         ::testing::Values(CopyCase{"TheWholeLog",
                                                    {Copy::kSaved, 1, 7, 1},
                                                    true,
                                                    0,
                                                    true,
                                                    {4, 2, 1},
                                                    8,
                                                    5,
                                                    OutputFrom(1, {kCallA, TripleZero(), kCallB,
                                                                   Activity()}),
                                                    kWholeCopyEvents},
                                           CopyCase{"ANullTargetDecidesTheSameWithoutWriting",
                                                    {Copy::kSaved, 1, 7, 1},
                                                    false,
                                                    0,
                                                    true,
                                                    {4, 2, 1},
                                                    8,
                                                    5,
                                                    {},
                                                    kWholeCopyEvents},
                                           CopyCase{"AStopEndsTheCopyBeforeTheRecordItFollows",
                                                    {Copy::kSaved, 1, 7, 1},
                                                    true,
                                                    4,
                                                    false,
                                                    {2, 1, 0},
                                                    4,
                                                    3,
                                                    OutputFrom(1, {kCallA, TripleZero()}),
                                                    {"saved 1", "stop?", "saved 2", "stop?",
                                                     "saved 2", "stop?", "saved 3", "stop?"}},
                                           CopyCase{"TheNewFilesCopyNumbersFrom1",
                                                    {Copy::kNewCallers, 4, 5, 1},
                                                    true,
                                                    0,
                                                    true,
                                                    {2, 0, 0},
                                                    6,
                                                    3,
                                                    OutputFrom(1, {kCallB, Activity()}),
                                                    {"new 1", "stop?", "new 2", "stop?"}},
                                           CopyCase{"OutputNumbersGoOnFromTheRange",
                                                    {Copy::kSaved, 4, 5, 3},
                                                    true,
                                                    0,
                                                    true,
                                                    {2, 0, 0},
                                                    6,
                                                    5,
                                                    OutputFrom(3, {kCallB, Activity()}),
                                                    {"saved 3", "stop?", "saved 4", "stop?"}},
                                           CopyCase{"TheLookAheadReachesPastTheRange",
                                                    {Copy::kSaved, 3, 3, 1},
                                                    true,
                                                    0,
                                                    true,
                                                    {1, 0, 0},
                                                    4,
                                                    2,
                                                    OutputFrom(1, {TripleZero()}),
                                                    {"saved 1", "stop?"}},
                                           CopyCase{"AnEmptyRangeDoesNothing",
                                                    {Copy::kSaved, 5, 4, 2},
                                                    true,
                                                    0,
                                                    true,
                                                    {0, 0, 0},
                                                    5,
                                                    2,
                                                    {},
                                                    {}}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

// Both copies of every log of the shared keep-rule table, into files and
// with null targets.
class CopyBothKeepRuleTest : public SplitTest,
                             public ::testing::WithParamInterface<testing::KeepCase> {};

TEST_P(CopyBothKeepRuleTest, EachFileGetsTheRecordsTheRuleKeeps) {
  const testing::KeepCase& c = GetParam();
  RecordFile source = OpenLog(c.log);
  // The cut record is counted from 1 and is the last one of the saved copy, so a table cut of 1
  // becomes cut record 2: records 1 and 2 go to the saved copy and the new one starts at 3.
  const SplitJob job{FieldOf("saved"), static_cast<int>(c.log.size()), c.cut + 1};
  RecordFile saved = CreatedNew(disk_, "saved");
  RecordFile fresh = CreatedNew(disk_, "fresh");
  CopyTally saved_tally;
  CopyTally new_tally;
  // Both files get their records from one source; the run has to finish before the comparisons
  // below mean anything, hence the assertion.
  ASSERT_TRUE(CopyBoth(progress_, steps_, source, &saved, &fresh, job, saved_tally, new_tally));
  EXPECT_EQ(BytesOf(saved, "saved"), OutputFile(Pick(c.log, c.saved)));
  EXPECT_EQ(BytesOf(fresh, "fresh"), OutputFile(Pick(c.log, c.new_callers)));
  // The table lists which records are kept but not why the others go, so only `kept` is checked
  // against it. The drop counts are checked by comparing the two runs below.
  EXPECT_EQ(saved_tally.kept, static_cast<int>(c.saved.size()));
  EXPECT_EQ(new_tally.kept, static_cast<int>(c.new_callers.size()));

  // Forgets the writes of the first run, after both outputs are closed, so that the write check at
  // the end sees the null-target run alone.
  disk_.ClearCalls();
  CopyTally decided_saved;
  CopyTally decided_new;
  ASSERT_TRUE(
      CopyBoth(progress_, steps_, source, nullptr, nullptr, job, decided_saved, decided_new));
  // Compares all three counts, so a null target must lead to the same reasons for dropping, not
  // just the same number of kept records.
  EXPECT_EQ(CountsOf(decided_saved), CountsOf(saved_tally));
  EXPECT_EQ(CountsOf(decided_new), CountsOf(new_tally));
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kWrite).empty());
  EXPECT_TRUE(failures_.failures().empty());
}

INSTANTIATE_TEST_SUITE_P(KeepRule, CopyBothKeepRuleTest, ::testing::ValuesIn(KeepRuleCases()),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

// A call of 12-01-87 and one of 12-02-87, each followed by activity.
std::vector<std::string> TwoDaysLog() {
  // Holds no filler or triple-zero record, so all the drop counts in the cases are zero and each
  // copy keeps its whole range.
  return {kCallA, Activity(1), Call("12-02-87", "C"), Activity(2)};
}

struct BothCase {
  const char* what;
  int cut_record;
  // Counted across both copies: with the cut at record 2 the saved copy asks questions 1 and 2, so
  // a stop at 4 falls on the second record of the new copy.
  int stop_at;
  bool finished;
  Counts saved_tally;
  Counts new_tally;
  std::vector<int> saved;  // 0-based indexes of TwoDaysLog() in each file
  std::vector<int> new_callers;
  std::vector<std::string> events;
};

void PrintTo(const BothCase& c, std::ostream* out) {
  *out << c.what;
}

class CopyBothTest : public SplitTest, public ::testing::WithParamInterface<BothCase> {};

TEST_P(CopyBothTest, RunsTheTwoCopiesEachUnderItsHeading) {
  const BothCase& c = GetParam();
  const std::vector<std::string> log = TwoDaysLog();
  RecordFile source = OpenLog(log);
  RecordFile saved = CreatedNew(disk_, "saved");
  RecordFile fresh = CreatedNew(disk_, "fresh");
  progress_.StopAt(c.stop_at);
  CopyTally saved_tally;
  CopyTally new_tally;
  EXPECT_EQ(CopyBoth(progress_, steps_, source, &saved, &fresh,
                     SplitJob{FieldOf("saved"), static_cast<int>(log.size()), c.cut_record},
                     saved_tally, new_tally),
            c.finished);
  EXPECT_EQ(CountsOf(saved_tally), c.saved_tally);
  EXPECT_EQ(CountsOf(new_tally), c.new_tally);
  // A stopped copy still leaves the records written before the stop: a stop at question 2 leaves
  // record 1 in the saved file.
  EXPECT_EQ(BytesOf(saved, "saved"), OutputFile(Pick(log, c.saved)));
  EXPECT_EQ(BytesOf(fresh, "fresh"), OutputFile(Pick(log, c.new_callers)));
  EXPECT_EQ(progress_.events(), c.events);
}

// The heading comes before any record of its copy. With the cut at record 4 of 4 the second range
// is empty, yet "copy new" is still announced; after a stop in the first copy it is not, because
// the second copy never begins.
INSTANTIATE_TEST_SUITE_P(
    Stops, CopyBothTest,
    ::testing::Values(BothCase{"BothCopiesRunToTheEnd",
                               2,
                               0,
                               true,
                               {2, 0, 0},
                               {2, 0, 0},
                               {0, 1},
                               {2, 3},
                               {"copy saved", "saved 1", "stop?", "saved 2", "stop?", "copy new",
                                "new 1", "stop?", "new 2", "stop?"}},
                      BothCase{"AStopInTheFirstCopyEndsTheSplit",
                               2,
                               2,
                               false,
                               {1, 0, 0},
                               {0, 0, 0},
                               {0},
                               {},
                               {"copy saved", "saved 1", "stop?", "saved 2", "stop?"}},
                      BothCase{"AStopInTheSecondCopyEndsIt",
                               2,
                               4,
                               false,
                               {2, 0, 0},
                               {1, 0, 0},
                               {0, 1},
                               {2},
                               {"copy saved", "saved 1", "stop?", "saved 2", "stop?", "copy new",
                                "new 1", "stop?", "new 2", "stop?"}},
                      BothCase{"ACutAtTheLastRecordLeavesTheSecondCopyNothing",
                               4,
                               0,
                               true,
                               {4, 0, 0},
                               {0, 0, 0},
                               {0, 1, 2, 3},
                               {},
                               {"copy saved", "saved 1", "stop?", "saved 2", "stop?", "saved 3",
                                "stop?", "saved 4", "stop?", "copy new"}}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace logsnip
