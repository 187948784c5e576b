// SPDX-License-Identifier: MIT
// The date search as the operator meets it: the record index counting down
// at row 10, the cut record that it finds in real CALLERS files of every
// shape, "DATE NOT FOUND", the overflow of a log that is too long, and
// Ctrl-C typed while it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Activity;
using logsnip::testing::BlankFiller;
using logsnip::testing::Call;
using logsnip::testing::Join;
using logsnip::testing::OutputFile;
using logsnip::testing::Record;
using logsnip::testing::TripleZero;

constexpr std::chrono::milliseconds kLongRun{90000};

class SearchTest : public RunTest {
 protected:
  // The search screen's row 10 after the search stopped at `index`.
  std::string SearchRow(int index) const { return ProgressRow(kSearchHeading, index); }
};

TEST_F(SearchTest, AnEmptyLogIsDateNotFoundWithTheCursorLeftAtRow12) {
  WriteLog({});
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), "         DATE NOT FOUND");
  EXPECT_TRUE(RowsBlank(1, 9) && RowsBlank(11, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{12, 1}));
  EXPECT_TRUE(session().CursorVisible());
  EXPECT_EQ(session().BellCount(), 1) << "the bell of the not-found branch";
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(SearchTest, ALogWithoutTheDateIsDateNotFoundAndNothingIsWritten) {
  WriteLog({Call("12-01-87"), Activity(), Call("12-02-87"), Record("x on at 01-01-88")});
  ASSERT_TRUE(StartAndAnswer("01-01-89"));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), "         DATE NOT FOUND");
  EXPECT_TRUE(RowsBlank(1, 9) && RowsBlank(11, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{12, 1}));
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(SearchTest, ALogOfOneMatchingRecordIsSavedWholeAndTheNewFileIsEmpty) {
  const std::vector<std::string> log = {Call("12-01-87")};
  WriteLog(log);
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), SearchRow(1));
  EXPECT_EQ(FileBytes("saved.log"), OutputFile(log));
  EXPECT_EQ(FileBytes("callers.new"), Bytes{});
}

TEST_F(SearchTest, WhenTheLastRecordMatchesTheScreenShowsOnlyTheRecordCount) {
  const std::vector<std::string> log = {Call("12-01-87"), Activity(), Call("12-03-87"), Activity(),
                                        Call("12-03-87")};
  WriteLog(log);
  ASSERT_TRUE(StartAndAnswer("12-03-87"));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), SearchRow(5));
  EXPECT_EQ(session().RowTrimmed(11), "");
  EXPECT_EQ(FileBytes("saved.log"), OutputFile(log));
  EXPECT_EQ(FileBytes("callers.new"), Bytes{});
}

TEST_F(SearchTest, OfTwoRecordsWithTheDateTheHigherIsTheCut) {
  const std::vector<std::string> log = {Call("12-01-87"), Call("12-02-87"),
                                        Activity(),       Call("12-02-87", "MARY JONES from OHIO"),
                                        Activity(2),      Call("12-03-87")};
  WriteLog(log);
  ASSERT_TRUE(StartAndAnswer("12-02-87"));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), SearchRow(4));
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0], log[1], log[2], log[3]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[4], log[5]}));
}

TEST_F(SearchTest, AShorterIndexOverwritesALongerOneWithoutLeavingDigits) {
  std::vector<std::string> log(12, Activity());
  log[8] = Call("12-01-87");
  WriteLog(log);
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  EXPECT_EQ(session().Row(10).substr(0, 54),
            "         Searching for date. Reading record number 9  ");
  EXPECT_EQ(FileBytes("saved.log"),
            OutputFile(std::vector<std::string>(log.begin(), log.begin() + 9)));
}

// How records that are not plain calls carry the final date 12-01-87.
struct MatchCase {
  const char* what;
  std::string matching;  // carries the date
  std::string decoy;     // looks like it but does not
};

void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << c.what;
}

class SearchMatchTest : public SearchTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(SearchMatchTest, TheRecordWithTheDateIsTheCutAndTheDecoyIsPassedOver) {
  // The decoy stands above the matching record, so the search meets it first.
  const std::vector<std::string> log = {Call("11-30-87"), GetParam().matching, GetParam().decoy,
                                        Call("12-02-87")};
  WriteLog(log);
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), SearchRow(2));
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0], log[1]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[2], log[3]}));
}

INSTANTIATE_TEST_SUITE_P(
    Records, SearchMatchTest,
    ::testing::Values(
        // "on at" at position 52: the record date is positions 58 to 64, and
        // its key is positions 63 and 64 followed by 58 to 62.
        MatchCase{"OnAtAtPosition52", Record(std::string(51, 'x') + "on at 12-0187"),
                  Record(std::string(51, 'y') + "on at 12-01-87")},
        // No "on at": positions 6 to 13 are the record date; position 11 is
        // not compared.
        MatchCase{"NoOnAt", Record("ABCDE12-01/87 Msgs 4"), Record("ABCDE12-01-88 Msgs 4")},
        MatchCase{"SecondHyphenNotCompared", Call("12-01/87"), Call("12-01-88")}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(SearchTest, APartialLastRecordIsARecordWithZerosThatGoesToTheNewFile) {
  Bytes bytes = Join({Call("12-01-87"), Activity(), Call("12-02-87")});
  const std::string tail = Activity(7).substr(0, 40);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  WriteLogBytes(bytes);
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), SearchRow(1));
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({Call("12-01-87")}));
  EXPECT_EQ(FileBytes("callers.new"),
            OutputFile({Activity(), Call("12-02-87"), tail + std::string(24, '\0')}));
}

TEST_F(SearchTest, APartialLastRecordThatHoldsTheDateIsTheCut) {
  Bytes bytes = Join({Call("12-01-87"), Activity(), Call("12-02-87")});
  const std::string tail = Call("12-03-87").substr(0, 41);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  WriteLogBytes(bytes);
  ASSERT_TRUE(StartAndAnswer("12-03-87"));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), SearchRow(4));
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({Call("12-01-87"), Activity(), Call("12-02-87"),
                                                tail + std::string(23, '\0')}));
  EXPECT_EQ(FileBytes("callers.new"), Bytes{});
}

class SearchOverflowTest : public SearchTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SearchOverflowTest, ALogOfMoreThan32767RecordsFailsAtTheFirstRead) {
  // Blank fillers, with a call of the final date at the end: nothing may be
  // read before the overflow.
  Bytes bytes(GetParam(), ' ');
  const std::string call = Call("12-01-87");
  std::copy(call.begin(), call.end(), bytes.end() - 64);
  WriteLogBytes(bytes);
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  EXPECT_TRUE(RowsBlank(1, 2)) << session().ScreenDump();
  EXPECT_EQ(session().RowTrimmed(3), ReportRow(6, 230));
  EXPECT_TRUE(RowsBlank(4, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{5, 1}));
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

// 32768 whole records, and 32767 records with one byte more.
INSTANTIATE_TEST_SUITE_P(Lengths, SearchOverflowTest,
                         ::testing::Values(std::size_t{2097152}, std::size_t{2097089}),
                         [](const auto& param_info) {
                           return param_info.param == 2097152 ? std::string("WholeRecords")
                                                              : std::string("OneByteMore");
                         });

TEST_F(SearchTest, ALogOfExactly32767RecordsEndingInATripleZeroRecordSplits) {
  std::vector<std::string> log(32767, Activity());
  log.front() = Call("12-01-87");
  log.back() = TripleZero();
  WriteLog(log);
  ASSERT_TRUE(StartAndAnswer("12-01-87", "saved.log", "", {.timeout = kLongRun}));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), SearchRow(1));
  EXPECT_EQ(session().RowTrimmed(12), ProgressRow(kSavedHeading, 1));
  EXPECT_EQ(session().RowTrimmed(14), ProgressRow(kNewHeading, 32766));
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log.front()}));
  // Records 2 to 32766, the last triple-zero record dropped: its look-ahead
  // reads record 32768, past the end, as zeros.
  const std::vector<std::string> kept(log.begin() + 1, log.end() - 1);
  EXPECT_TRUE(FileBytes("callers.new") == OutputFile(kept)) << "callers.new differs";
  EXPECT_EQ(FileBytes("callers.new").size(), 64u * 32766u);
}

TEST_F(SearchTest, CtrlCDuringTheSearchEndsTheRunWithoutAnyFile) {
  WriteLog(std::vector<std::string>(30000, Activity()));
  // 500 keys are taken and dropped by the polls at records 30000 to 29501;
  // the poll at record 29500 takes Ctrl-C.
  ASSERT_TRUE(StartAndAnswer("12-01-87", "saved.log", Repeat("z", 500) + std::string(kCtrlCKey)));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), SearchRow(29500));
  EXPECT_TRUE(RowsBlank(1, 9) && RowsBlank(11, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{11, 1}));
  EXPECT_EQ(session().BellCount(), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(SearchTest, CtrlCAtTheMatchingRecordComesBeforeItsDateTest) {
  // The poll of a pass comes before the date test: Ctrl-C at the pass that
  // reads the cut record still ends the run before the split.
  WriteLog({Call("12-01-87"), Activity(), Activity()});
  ASSERT_TRUE(StartAndAnswer("12-01-87", "saved.log", "zz" + std::string(kCtrlCKey)));
  ExpectCleanExit();
  EXPECT_EQ(session().RowTrimmed(10), SearchRow(1));
  EXPECT_EQ(session().RowTrimmed(12), "");
  EXPECT_EQ(Files(), std::vector<std::string>{"callers"});
}

TEST_F(SearchTest, AReadOnlyCallersFileIsSplit) {
  const std::vector<std::string> log = {Call("12-01-87"), Activity(), Call("12-02-87")};
  WriteLog(log);
  std::filesystem::permissions(dir_.PathOf("callers"), std::filesystem::perms(0444));
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
}

TEST_F(SearchTest, ACallersFileNamedInCapitalsIsFound) {
  const std::vector<std::string> log = {Call("12-01-87"), Activity(), Call("12-02-87")};
  WriteLog(log, "CALLERS");
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"CALLERS", "callers.new", "saved.log"}));
}

TEST_F(SearchTest, TheFileNamedExactlyCallersWinsOverOneInCapitals) {
  const std::vector<std::string> log = {Call("12-01-87"), Activity(), Call("12-02-87")};
  WriteLog(log);
  WriteLog({Call("12-01-87", "SOMEONE ELSE"), Call("12-01-87", "SOMEONE ELSE")}, "CALLERS");
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes("saved.log"), OutputFile({log[0]}));
  EXPECT_EQ(FileBytes("callers.new"), OutputFile({log[1], log[2]}));
}

}  // namespace
}  // namespace logsnip::e2e
