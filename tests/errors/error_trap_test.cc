// SPDX-License-Identifier: MIT
#include "errors/error_trap.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace logsnip {
namespace {

// Checks how an armed trap turns a failing line and error number into a decision, and which text
// each error number gets. The parameterized cases take one error on a newly armed trap and compare
// the decision with the expected row. The state tests make several takes on one trap, where the
// outcome also depends on whether Resume came in between. The message test needs no trap and
// compares a whole range of numbers with a table.
struct TakeCase {
  Line line;
  ErrorNumber number;
  TrapDecision::Kind kind;
  Line case_line = Line::k64050;  // for kCase
  TrapMessage message = TrapMessage::kNone;
  Continuation continuation = Continuation::kNextStep;
};

class ErrorTrapTest : public ::testing::TestWithParam<TakeCase> {
 protected:
  // GoogleTest builds a new fixture for each case, so no case starts with a trap left running by
  // another.
  ErrorTrapTest() { trap_.Arm(); }
  ErrorTrap trap_;
};

TEST_P(ErrorTrapTest, TakesTheFirstCaseWhoseLineAndNumberMatch) {
  const TakeCase& c = GetParam();
  const TrapDecision decision = trap_.Take(c.line, c.number);
  // Stops here on a mismatch, because the code below dereferences `trap_case` on the strength of
  // the expected kind.
  ASSERT_EQ(decision.kind, c.kind);
  EXPECT_TRUE(trap_.running());
  EXPECT_EQ(trap_.line(), c.line);
  EXPECT_EQ(trap_.number(), c.number);
  // The running state, line and number are checked for catch-all rows too. Those rows leave the
  // last three fields at their defaults, which are not compared.
  if (c.kind != TrapDecision::Kind::kCase) return;
  EXPECT_EQ(decision.trap_case->case_line, c.case_line);
  EXPECT_EQ(decision.trap_case->message, c.message);
  EXPECT_EQ(decision.trap_case->continuation, c.continuation);
}

using K = TrapDecision::Kind;
using E = ErrorNumber;
// Line and number select together: kFileAlreadyExists gives case k64010 and ends the run at k300,
// but gives k64030 and asks for the name again at k610. At k310 the same number falls to the
// catch-all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorTrapTest,
    ::testing::Values(TakeCase{Line::k200, E::kFileNotFound, K::kCase, Line::k64000,
                               TrapMessage::kCallersNotFound, Continuation::kCloseAllAndEnd},
                      TakeCase{Line::k300, E::kFileAlreadyExists, K::kCase, Line::k64010,
                               TrapMessage::kNewCallersExists, Continuation::kCloseAllAndEnd},
                      TakeCase{Line::k300, E::kFileNotFound, K::kCase, Line::k64020,
                               TrapMessage::kNone, Continuation::kNextStep},
                      TakeCase{Line::k610, E::kFileAlreadyExists, K::kCase, Line::k64030,
                               TrapMessage::kSavedNameTaken, Continuation::kAskForNameAgain},
                      TakeCase{Line::k610, E::kFileNotFound, K::kCase, Line::k64040,
                               TrapMessage::kNone, Continuation::kNextStep},
                      // A matching line with another number, or a matching number on another
                      // line, is no case of its own.
                      TakeCase{Line::k610, E::kBadFileName, K::kCatchAll},
                      TakeCase{Line::k610, E::kDiskNotReady, K::kCatchAll},
                      TakeCase{Line::k200, E::kFileAlreadyExists, K::kCatchAll},
                      TakeCase{Line::k310, E::kFileNotFound, K::kCatchAll},
                      TakeCase{Line::k310, E::kFileAlreadyExists, K::kCatchAll},
                      TakeCase{Line::k230, E::kOverflow, K::kCatchAll},
                      TakeCase{Line::k390, E::kDiskFull, K::kCatchAll}));

TEST(ErrorTrapStateTest, AFailureWhileRunningGetsTheFailureReport) {
  ErrorTrap trap;
  trap.Arm();
  trap.Take(Line::k300, ErrorNumber::kFileAlreadyExists);
  // No Resume followed the first take, so the trap is still running here. The second error's line
  // and number replace the first's.
  const TrapDecision decision = trap.Take(Line::k480, ErrorNumber::kDiskNotReady);
  EXPECT_EQ(decision.kind, TrapDecision::Kind::kFailureReport);
  EXPECT_EQ(trap.line(), Line::k480);
  EXPECT_EQ(trap.number(), ErrorNumber::kDiskNotReady);
}

TEST(ErrorTrapStateTest, ResumingMakesTheTrapIdleSoItCanBeTakenAgain) {
  ErrorTrap trap;
  trap.Arm();
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(trap.Take(Line::k610, ErrorNumber::kFileAlreadyExists).kind,
              TrapDecision::Kind::kCase);
    // Without this the second round would be a take on a running trap, which gives kFailureReport
    // instead of kCase.
    trap.Resume();
    EXPECT_FALSE(trap.running());
  }
}

TEST(ErrorMessageTest, NamesEveryNumberOfTheTableAndNoOther) {
  struct Case {
    int number;
    std::string_view message;
  };
  constexpr std::array<Case, 10> kTable = {{
      {5, "Illegal function call"},
      {6, "Overflow"},
      {53, "File not found"},
      {58, "File already exists"},
      {61, "Disk full"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {70, "Disk Write Protect"},
      {71, "Disk not Ready"},
      {72, "Disk Media Error"},
  }};
  for (int number = 0; number <= 255; ++number) {
    // Stands unless the table has the number: 53 becomes "File not found", while 54 keeps this
    // text.
    std::string_view expected = "Unprintable error";
    for (const Case& c : kTable) {
      if (c.number == number) expected = c.message;
    }
    EXPECT_EQ(ErrorMessage(static_cast<ErrorNumber>(number)), expected) << "error " << number;
  }
  // The named numbers of the program's own that no operation raises.
  for (ErrorNumber number : {ErrorNumber::kNone, ErrorNumber::kBadFileNumber,
                             ErrorNumber::kFileAlreadyOpen, ErrorNumber::kBadRecordNumber}) {
    // Checked by enumerator, so giving one of these a number from the table would fail here.
    EXPECT_EQ(ErrorMessage(number), "Unprintable error") << ToInt(number);
  }
}

}  // namespace
}  // namespace logsnip
