// SPDX-License-Identifier: MIT
// --list over the in-memory disk: a table of small logs and the exact
// listing of each, a log of more than one piece, the failures, the rule
// of whom a callers is read for, and a listing whose reader went away.
#include "command_line/log_listing.h"
#include "log/log_reader.h"

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line/job_report.h"
#include "command_line/user_names.h"
#include "log/drives.h"
#include "support/callers_log.h"
#include "support/disk_wrapper.h"
#include "support/fake_processes.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using testing::Activity;
using testing::BlankFiller;
using testing::Bytes;
using testing::Call;
using testing::Join;
using testing::Record;
using testing::TripleZero;
using testing::ZeroFiller;

// The disk, noting how callers is opened.
class IntentDisk final : public DiskWrapper {
 public:
  using DiskWrapper::DiskWrapper;
  // The intent is noted before the call is passed on, so an open that fails is noted as well. The
  // name is not looked at: opening a second file through this disk would add an entry too.
  SystemFailure OpenInFolder(FileHandle folder, const std::string& name, OpenIntent intent,
                             FileHandle* handle) override {
    intents.push_back(intent);
    return DiskWrapper::OpenInFolder(folder, name, intent, handle);
  }
  // In the order of the opens, and kept until a test clears it.
  std::vector<OpenIntent> intents;
};

// The listing reads through disk_, while tests set up files and inspect calls on mem_ beneath it.
// The output and the counters add up over several listings in one test.
class LogListingTest : public ::testing::Test {
 protected:
  // The listing of the current folder, the lines written gathered in
  // `output_`; `lines_allowed` lines are written, then the writer refuses.
  ListingResult List(int lines_allowed = -1) {
    Drives drives(disk_, {});
    return RunListing(
        "", drives, processes_,
        [this] {
          // Called as the check for a stop before a piece is read, so the count equals the number
          // of pieces.
          ++pieces_;
          return JobFailure{};
        },
        [this, lines_allowed](std::string_view line) {
          // The refused line is neither counted nor added to output_. A negative limit means no
          // limit. As writes_ is not reset between listings, a limit applies to the whole test.
          if (lines_allowed >= 0 && writes_ == lines_allowed) return false;
          ++writes_;
          output_ += line;
          return true;
        });
  }

  // Must stay the first member: disk_ and processes_ are both built from it.
  MemDisk mem_;
  IntentDisk disk_{mem_};
  FakeProcesses processes_{mem_};
  std::string output_;
  int writes_ = 0;
  int pieces_ = 0;
};

struct ListingCase {
  const char* what;
  Bytes log;
  std::string listing;
};

void PrintTo(const ListingCase& c, std::ostream* out) {
  *out << c.what;
}

// Adds bytes after the whole 64-byte records, so that the log ends in a record that is cut short.
Bytes WithPart(Bytes log, std::string_view part) {
  log.insert(log.end(), part.begin(), part.end());
  return log;
}

// WithParamInterface brings in the parameter without a second ::testing::Test base, which
// TestWithParam would add beside the one from LogListingTest.
class LogListingTableTest : public LogListingTest,
                            public ::testing::WithParamInterface<ListingCase> {};

TEST_P(LogListingTableTest, ListsTheDaysInTheLogsOrderThenItsCounts) {
  const ListingCase& c = GetParam();
  mem_.AddFile("callers", c.log);
  const ListingResult result = List();
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  EXPECT_EQ(result.message, "");
  EXPECT_FALSE(result.write_failed);
  EXPECT_EQ(output_, c.listing);
  // Nothing changed, nothing left open, no lock taken.
  EXPECT_EQ(mem_.FileNames("."), std::vector<std::string>{"callers"});
  // The bytes are compared as well as the names, since a listing must leave the log exactly as it
  // found it.
  EXPECT_EQ(mem_.FileBytes("callers"), c.log);
  EXPECT_EQ(mem_.OpenHandleCount(), 0);
  EXPECT_TRUE(mem_.CallsOf(DiskCall::kLockFolder).empty());
}

// A day's line counts the calls of one unbroken run, not the records: in OneDay two calls, an
// activity and a filler give "12-01-87 2" but "records 4". First and last follow the log's order,
// so 11-30-62 between two other days is neither. An undated call does not end a run, as the two
// calls of 12-01-87 around three bad dates still give one line. A part record counts as a record
// and can hold a call: "ANN on at 12-02-87" gives a day, and its 18 bytes are the part-record
// figure. 02-29-00 passes as a day, which holds for 2000 but not for 1900.
INSTANTIATE_TEST_SUITE_P(
    Logs, LogListingTableTest,
    ::testing::Values(
        ListingCase{"Empty", {}, "records 0\nfillers 0\nundated 0\n"},
        ListingCase{"OneDay", Join({Call("12-01-87"), Activity(), Call("12-01-87"), TripleZero()}),
                    "12-01-87 2\nfirst 12-01-87\nlast 12-01-87\nrecords 4\nfillers 0\n"
                    "undated 0\n"},
        ListingCase{"ADayThatComesBackGetsALineAgain",
                    Join({Call("12-01-87"), Call("12-01-87"), Call("12-02-87"), Activity(),
                          Call("12-01-87"), Call("01-15-88")}),
                    "12-01-87 2\n12-02-87 1\n12-01-87 1\n01-15-88 1\nfirst 12-01-87\n"
                    "last 01-15-88\nrecords 6\nfillers 0\nundated 0\n"},
        ListingCase{"FirstAndLastInTheLogsOrder",
                    Join({Call("01-15-88"), Call("11-30-62"), Call("12-01-87")}),
                    "01-15-88 1\n11-30-62 1\n12-01-87 1\nfirst 01-15-88\nlast 12-01-87\n"
                    "records 3\nfillers 0\nundated 0\n"},
        ListingCase{
            "FillersOfBothKinds",
            Join({BlankFiller(), Call("12-01-87"), ZeroFiller(), Activity(), BlankFiller()}),
            "12-01-87 1\nfirst 12-01-87\nlast 12-01-87\nrecords 5\nfillers 3\n"
            "undated 0\n"},
        ListingCase{"DatesThatAreNoDaysAreUndatedAndBreakNoRun",
                    Join({Call("12-01-87"), Call("13-01-87"), Call("02-30-87"), Call("1a-05-87"),
                          Call("12-01-87"), Record("ON AT 12-02-87 is no call"),
                          Record(std::string(57, 'x') + "on at 12")}),
                    "12-01-87 2\nfirst 12-01-87\nlast 12-01-87\nrecords 7\nfillers 0\n"
                    "undated 4\n"},
        ListingCase{"TheSecondSeparatorIsNotRead",
                    Join({Call("12-01-87"), Call("12-01/87"), Call("12-02-87")}),
                    "12-01-87 2\n12-02-87 1\nfirst 12-01-87\nlast 12-02-87\nrecords 3\n"
                    "fillers 0\nundated 0\n"},
        ListingCase{"NoCallWithAWholeDate", Join({Activity(), Call("99-99-99")}),
                    "records 2\nfillers 0\nundated 1\n"},
        ListingCase{"APartRecordAtTheEnd", WithPart(Join({Call("12-01-87")}), "ANN on at 12-02-87"),
                    "12-01-87 1\n12-02-87 1\nfirst 12-01-87\nlast 12-02-87\nrecords 2\n"
                    "fillers 0\nundated 0\npart-record 18\n"},
        ListingCase{"APartRecordOfZerosIsAFiller",
                    WithPart(Join({Call("12-01-87")}), std::string(5, '\0')),
                    "12-01-87 1\nfirst 12-01-87\nlast 12-01-87\nrecords 2\nfillers 1\n"
                    "undated 0\npart-record 5\n"},
        ListingCase{"YearsOfBothCenturies",
                    Join({Call("12-31-99"), Call("01-01-00"), Call("02-29-00")}),
                    "12-31-99 1\n01-01-00 1\n02-29-00 1\nfirst 12-31-99\nlast 02-29-00\n"
                    "records 3\nfillers 0\nundated 0\n"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// "MM-DD-88" for day `index` from 0: 28 days a month.
std::string LongLogDate(int index) {
  // Index 27 gives 01-28-88 and index 28 gives 02-01-88. Staying at 28 days makes each date exist
  // in its month; the index must stay below 336, or the month passes 12.
  const int month = 1 + index / 28;
  const int day = 1 + index % 28;
  std::string date;
  // Both numbers get two digits and a dash, so the text already ends in the dash that the year
  // needs.
  for (int number : {month, day})
    date += std::to_string(number / 10) + std::to_string(number % 10) + "-";
  return date + "88";
}

TEST_F(LogListingTest, ReadsALongLogInPiecesOfOneMebibyte) {
  // Two pieces and a part of a third, then a part record, more records
  // than a split takes (32767): days of 1000 records (a call and an
  // activity record each), so that runs cross the pieces' ends.
  const int count = 2 * static_cast<int>(kLogPiece / 64) + 500;
  // At 64 bytes a record, a piece of 1 MiB holds 16384 records, so count is 33268. The days run
  // from index 0 to 33, the last being 02-06-88 with 268 records and so 134 calls. The first piece
  // ends inside day 16, whose 500 calls must still come out as one line.
  std::vector<std::string> records;
  std::map<int, int> calls;  // by day
  for (int i = 0; i < count; ++i) {
    records.push_back(i % 2 == 0 ? Call(LongLogDate(i / 1000)) : Activity());
    if (i % 2 == 0) ++calls[i / 1000];
  }
  mem_.AddFile("callers", WithPart(Join(records), "x"));
  const ListingResult result = List();
  ASSERT_EQ(result.status, ExitStatus::kDone) << result.message;
  std::string expected;
  for (const auto& [day, day_calls] : calls) {
    expected += LongLogDate(day) + " " + std::to_string(day_calls) + "\n";
  }
  // The map is sorted by day index, which here is also the log's order, so its last key is the
  // log's last day. The one extra record is the part record "x".
  expected += "first 01-01-88\nlast " + LongLogDate(calls.rbegin()->first) + "\nrecords " +
              std::to_string(count + 1) + "\nfillers 0\nundated 0\npart-record 1\n";
  EXPECT_EQ(output_, expected);
  std::uint64_t asked = 0;
  for (const DiskCallRecord& read : mem_.CallsOf(DiskCall::kRead)) {
    // No single read may ask for more than a piece, which bounds the memory a long log can take.
    EXPECT_LE(read.length, kLogPiece);
    asked += read.length;
  }
  // The lengths asked for add up to the file's size, 33268 * 64 + 1 = 2129153 bytes, so no part of
  // the log is asked for twice.
  EXPECT_EQ(asked, static_cast<std::uint64_t>(count) * 64 + 1);
  // Two full pieces, then a third of 500 * 64 + 1 = 32001 bytes.
  EXPECT_EQ(pieces_, 3);
}

TEST_F(LogListingTest, WithoutCallersItEndsWithTheStatusOfNoCallers) {
  const ListingResult result = List();
  // A status apart from kFailure, so that a caller can tell a folder without a log from a log that
  // could not be read.
  EXPECT_EQ(result.status, ExitStatus::kNoCallers);
  EXPECT_EQ(result.message,
            "logsnip: cannot open 'callers' for reading: No such file (error 53)\n");
  EXPECT_EQ(output_, "");
  EXPECT_EQ(mem_.OpenHandleCount(), 0);
}

TEST_F(LogListingTest, ASignalSeenBeforeAPieceStopsTheListingAsAValue) {
  mem_.AddFile("callers", Join({Call("12-01-87"), Call("12-02-87")}));
  Drives drives(disk_, {});
  int looks = 0;
  // Called directly instead of through List(), because the check must report a signal here.
  const ListingResult result = RunListing(
      "", drives, processes_,
      [&looks] {
        ++looks;
        return StopBySignal(SIGTERM);
      },
      [this](std::string_view line) {
        output_ += line;
        return true;
      });
  // The signal's number comes back in the result with no message, leaving it to the caller to act
  // on the signal. The output stays empty: without the whole log read, totals would be wrong.
  EXPECT_EQ(result.stopped_by, SIGTERM);
  EXPECT_EQ(result.message, "");
  EXPECT_FALSE(result.write_failed);
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(mem_.OpenHandleCount(), 0);
}

TEST_F(LogListingTest, AFailedReadIsReportedAboutCallers) {
  mem_.AddFile("callers", Join({Call("12-01-87")}));
  // Wrapped around disk_ for this test alone, so RunListing is called with its own Drives; List()
  // would read past the fault.
  FaultyDisk faulty(disk_);
  faulty.FailAt(DiskCall::kRead, 1, ErrorNumber::kDiskMediaError);
  Drives drives(faulty, {});
  const ListingResult result = RunListing(
      "", drives, processes_, [] { return JobFailure{}; }, [](std::string_view) { return true; });
  EXPECT_EQ(result.status, ExitStatus::kFailure);
  EXPECT_EQ(result.message, "logsnip: cannot read 'callers': Input/output error (error 72)\n")
      << result.message;
  EXPECT_EQ(mem_.OpenHandleCount(), 0);
}

// The folder and callers belong to user 1000 in all three rounds, so the listing succeeds each
// time and just the way of opening differs. User 0 is treated like the stranger 1001: its rights
// do not make it the owner, and a link put in the folder must not lead it to another file.
TEST_F(LogListingTest, OnlyTheFoldersOwnerHasCallersOpenedThroughALink) {
  mem_.AddFile("callers", Join({Call("12-01-87")}));
  mem_.SetFileOwner(".", 1000, 1000, 0755);
  mem_.SetFileOwner("callers", 1000, 1000, 0644);
  for (const auto& [user, intent] :
       {std::pair{1000U, OpenIntent::kRead}, std::pair{0U, OpenIntent::kReadNotFollowing},
        std::pair{1001U, OpenIntent::kReadNotFollowing}}) {
    SCOPED_TRACE(user);
    processes_.SetIdentity({user, user, {}, user == 0});
    // Both gather over the rounds, so without clearing them the second round would compare two
    // intents with one.
    disk_.intents.clear();
    output_.clear();
    ASSERT_EQ(List().status, ExitStatus::kDone);
    EXPECT_EQ(disk_.intents, std::vector<OpenIntent>{intent});
    EXPECT_TRUE(output_.starts_with("12-01-87 1\n"));
  }
}

TEST_F(LogListingTest, AnotherUserReadsNoCallersOfAnotherOwnerThanTheFolders) {
  mem_.AddFile("callers", Join({Call("12-01-87")}));
  mem_.SetFileOwner(".", 1000, 1000, 0755);
  mem_.SetFileOwner("callers", 1001, 1001, 0644);
  // Even user 0, who could read the file, is refused: callers belongs to 1001 but its folder to
  // 1000.
  processes_.SetIdentity({0, 0, {}, true});
  const ListingResult result = List();
  EXPECT_EQ(result.status, ExitStatus::kFailure);
  // The reason names the owner of callers first, then the folder and its owner. The expected text
  // is built with UserText, as the listing's own, so it does not depend on how a user number is
  // shown.
  EXPECT_EQ(result.message,
            FailureMessage("callers", ForeignCallersReason(UserText(1001), ".", UserText(1000))));
  EXPECT_EQ(output_, "");
  EXPECT_EQ(mem_.OpenHandleCount(), 0);
}

// One line is allowed, so the second day's line is the one refused. The line already written stays
// in the output, and the handles must be closed on this way out too.
TEST_F(LogListingTest, StopsAtTheFirstLineThatCannotBeWritten) {
  mem_.AddFile("callers", Join({Call("12-01-87"), Call("12-02-87"), Call("12-03-87")}));
  const ListingResult result = List(1);
  EXPECT_TRUE(result.write_failed);
  EXPECT_EQ(output_, "12-01-87 1\n");
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(mem_.OpenHandleCount(), 0);
}

// The text starts with "; " because it is made to follow another message. A date is given as year,
// month, day and shown as MM-DD-YY: {1988, 1, 15} becomes 01-15-88.
TEST(DaySpanTextTest, NamesTheFirstAndLastDaysOrSaysThereAreNone) {
  EXPECT_EQ(DaySpanText(DaySpan{{1987, 12, 1}, {1988, 1, 15}}),
            "; the log's dates run from 12-01-87 to 01-15-88");
  EXPECT_EQ(DaySpanText(std::nullopt), "; the log has no call with a whole date");
}

}  // namespace
}  // namespace logsnip
