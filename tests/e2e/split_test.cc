// SPDX-License-Identifier: MIT
// The log split as the operator meets it: real CALLERS logs cut at the
// final date into the saved file and "callers.new", compared byte for byte
// with the records that must be kept, and the progress rows 12 and 14.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "support/keep_rule_cases.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Activity;
using logsnip::testing::BlankFiller;
using logsnip::testing::Call;
using logsnip::testing::OutputFile;
using logsnip::testing::Record;
using logsnip::testing::TripleZero;
using logsnip::testing::ZeroFiller;

class SplitTest : public RunTest {};

TEST_F(SplitTest, SplitsARealisticLogInTheMiddle) {
  const std::vector<std::string> log = {
      Call("11-29-87", "JOHN SMITH from AKRON OH"),    // 1
      Activity(4),                                     // 2
      Call("11-29-87", "MARY JONES from CANTON OH"),   // 3
      TripleZero(),                                    // 4: a call follows, kept
      Call("11-30-87", "BOB BROWN from KENT OH"),      // 5
      Activity(1),                                     // 6
      BlankFiller(),                                   // 7
      Call("11-30-87", "SUE WHITE from MEDINA OH"),    // 8
      TripleZero(),                                    // 9: a filler follows, dropped
      ZeroFiller(),                                    // 10
      Call("11-30-87", "TOM GREEN from ORRVILLE OH"),  // 11: the cut record
      Activity(2),                                     // 12
      Call("12-01-87", "ANN BLACK from WOOSTER OH"),   // 13
      TripleZero(),                                    // 14: another follows, dropped
      TripleZero(),                                    // 15: a call follows, kept
      Call("12-01-87", "JIM GRAY from ALLIANCE OH"),   // 16
      Activity(9),                                     // 17
      Call("12-02-87", "JOHN SMITH from AKRON OH"),    // 18
      TripleZero()};                                   // 19: the last, dropped
  WriteLog(log);
  ASSERT_TRUE(StartAndAnswer("11-30-87"));
  ExpectCleanExit();

  EXPECT_EQ(FileBytes("saved.log"),
            OutputFile({log[0], log[1], log[2], log[3], log[4], log[5], log[7], log[10]}));
  EXPECT_EQ(FileBytes("callers.new"),
            OutputFile({log[11], log[12], log[14], log[15], log[16], log[17]}));

  EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, 11));
  EXPECT_EQ(session().RowTrimmed(11), "");
  // Each number is the output record number that the last source record
  // read would get: seven records written before record 11, six before 19.
  EXPECT_EQ(session().Row(12).substr(0, 54),
            "         Writing saved CALLERS file. Record number 8  ");
  EXPECT_EQ(session().RowTrimmed(13), "");
  EXPECT_EQ(session().Row(14).substr(0, 52),
            "         Writing new CALLERS file. Record number 7  ");
  EXPECT_TRUE(RowsBlank(1, 9) && RowsBlank(15, 25)) << session().ScreenDump();
  EXPECT_EQ(session().Cursor(), (Position{15, 1}));
}

using logsnip::testing::KeepCase;
using logsnip::testing::Pick;

class SplitKeepTest : public SplitTest, public ::testing::WithParamInterface<KeepCase> {
 protected:
  // The number a copy shows last: one more than the records it wrote before
  // the last source record of its range (`last`).
  static int LastNumberShown(const std::vector<int>& kept, int last) {
    int written = 0;
    for (int index : kept) written += index < last ? 1 : 0;
    return written + 1;
  }
};

TEST_P(SplitKeepTest, WritesTheKeptRecordsInWholeBlocks) {
  const KeepCase& c = GetParam();
  WriteLog(c.log);
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  ExpectCleanExit();

  const Bytes saved = FileBytes("saved.log");
  const Bytes new_callers = FileBytes("callers.new");
  EXPECT_EQ(saved, OutputFile(Pick(c.log, c.saved)));
  EXPECT_EQ(new_callers, OutputFile(Pick(c.log, c.new_callers)));
  for (const Bytes* file : {&saved, &new_callers}) {
    EXPECT_EQ(file->size() % 128, 0u);
  }

  const int last = static_cast<int>(c.log.size()) - 1;
  EXPECT_EQ(session().RowTrimmed(10), ProgressRow(kSearchHeading, c.cut + 1));
  EXPECT_EQ(session().RowTrimmed(12), ProgressRow(kSavedHeading, LastNumberShown(c.saved, c.cut)));
  if (c.cut == last) {
    // The second copy has nothing to read: its heading stands alone.
    EXPECT_EQ(session().RowTrimmed(14), "         " + std::string(kNewHeading));
    EXPECT_EQ(session().Cursor(), (Position{16, 1}));
  } else {
    EXPECT_EQ(session().RowTrimmed(14),
              ProgressRow(kNewHeading, LastNumberShown(c.new_callers, last)));
    EXPECT_EQ(session().Cursor(), (Position{15, 1}));
  }
}

INSTANTIATE_TEST_SUITE_P(Logs, SplitKeepTest,
                         ::testing::ValuesIn(logsnip::testing::KeepRuleCases()),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(SplitTest, TheCursorStaysHiddenFromTheSearchToTheEnd) {
  // A long run, so that frames fall due while the copies run (the whole-run
  // unit test over the fake terminal sees every frame of the search too).
  std::vector<std::string> log(32767, Call("12-02-87"));
  log[0] = Call("12-01-87");
  WriteLog(log);
  ASSERT_TRUE(StartAndAnswer("12-01-87"));
  // Every screen the terminal goes through is looked at, byte by byte: from
  // the first that shows the search's heading, the cursor may show only at
  // the end, on row 15 below the last line.
  bool searching = false;
  std::string shown_at;
  ASSERT_TRUE(session().WaitFor(
      [&] {
        searching = searching || session().Row(10).starts_with("         Searching for date");
        if (!searching || !session().CursorVisible()) return false;
        if (session().Cursor() == Position{15, 1}) return true;
        if (shown_at.empty()) shown_at = session().ScreenDump();
        return false;
      },
      "the cursor shown at row 15 after the search and the copies"));
  EXPECT_EQ(shown_at, "") << "the cursor was shown during the search or the copies";
  ExpectCleanExit();
  ExpectSplitScreen(1, 1, 32766);
}

// A typed saved name and the file that it designates.
struct SavedNameCase {
  const char* what;
  const char* typed;
  const char* file;
};

void PrintTo(const SavedNameCase& c, std::ostream* out) {
  *out << c.what;
}

class SavedNameTest : public SplitTest, public ::testing::WithParamInterface<SavedNameCase> {};

TEST_P(SavedNameTest, TheSavedFileGetsTheNameItsNameFieldDesignates) {
  const std::vector<std::string> log = {Call("12-01-87"), Activity(), Call("12-02-87")};
  WriteLog(log);
  ExpectSavedFileNamed(GetParam().file);
  ASSERT_TRUE(StartAndAnswer("12-01-87", GetParam().typed));
  ExpectCleanExit();
  EXPECT_EQ(FileBytes(GetParam().file), OutputFile({log[0]}));
  std::vector<std::string> expected = {"callers", "callers.new", GetParam().file};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SavedNameTest,
    ::testing::Values(
        SavedNameCase{"LongBaseNameRunsIntoTheExtension", "ABCDEFGHIJ", "ABCDEFGH.IJ"},
        SavedNameCase{"RestOfALongNameIsDropped", "ABCDEFGHIJKLMN", "ABCDEFGH.IJK"},
        SavedNameCase{"PointAfterAFullBaseNameIsSkipped", "ABCDEFGH..TXT", "ABCDEFGH.TXT"},
        SavedNameCase{"TrailingPointIsDropped", "X.", "X"},
        SavedNameCase{"TrailingBlanksAreDropped", "save.log  ", "save.log"},
        SavedNameCase{"AtSignDriveIsTheCurrentDirectory", "@:save.log", "save.log"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace logsnip::e2e
