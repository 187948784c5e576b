// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <gtest/gtest.h>

#include <optional>

#include "console/key.h"
#include "errors/run_end.h"
#include "support/fake_terminal.h"

namespace logsnip {
namespace {

// Runs a Console on a FakeTerminal that a test scripts beforehand with typed keys, break requests
// and keys due after a number of polls. The tests then call the console and check the keys it
// returns and what reached the terminal, such as frames, bells and pauses. Each fixture test
// starts with its own fresh pair.
class ConsoleTest : public ::testing::Test {
 protected:
  // Must stay declared before console_, since members are initialised in declaration order and the
  // console is built on this terminal.
  FakeTerminal terminal_;
  Console console_{terminal_};
};

TEST_F(ConsoleTest, PollGivesNothingAtOnceWhenNoKeyWaits) {
  EXPECT_EQ(console_.PollKey(), std::nullopt);
}

TEST_F(ConsoleTest, PollTakesOneKeyAtATimeAndKeepsScanCodes) {
  terminal_.Type("a");
  terminal_.Press(ScanKey(scan::kF1));
  EXPECT_EQ(console_.PollKey(), CharKey('a'));
  EXPECT_EQ(console_.PollKey(), (Key{0, 59}));
  EXPECT_EQ(console_.PollKey(), std::nullopt);
}

TEST_F(ConsoleTest, PendingBreakRequestMakesPollGiveCtrlCBeforeWaitingKeys) {
  terminal_.Break();
  terminal_.Type("x");
  EXPECT_EQ(console_.PollKey(), kBreakKey);
  EXPECT_EQ(console_.PollKey(), CharKey('x'));
}

TEST_F(ConsoleTest, BreakRequestIsReachedOnlyAfterTheKeysTypedBeforeIt) {
  terminal_.Type("ab");
  terminal_.Break();
  EXPECT_EQ(console_.ReadKey(), CharKey('a'));
  EXPECT_EQ(console_.ReadKey(), CharKey('b'));
  EXPECT_EQ(console_.ReadKey(), kBreakKey);
  // With the script used up, a blocking read ends in an exception here instead of waiting forever.
  EXPECT_THROW(console_.ReadKey(), ScriptExhausted);
}

TEST_F(ConsoleTest, ReadKeyDropsTheScanCodeOfAKeyWithoutACharacter) {
  terminal_.Press(ScanKey(scan::kUp));
  // Unlike PollKey, which keeps scan code 59 for F1, ReadKey returns scan 0 as well as code 0.
  EXPECT_EQ(console_.ReadKey(), (Key{0, 0}));
}

TEST_F(ConsoleTest, ReadKeyShowsTheScreenBeforeItWaits) {
  console_.screen().Print("Press a key");
  terminal_.Type("k");
  EXPECT_EQ(console_.ReadKey(), CharKey('k'));
  EXPECT_EQ(terminal_.frames(Refresh::kNow), 1);
  EXPECT_EQ(terminal_.last_screen().RowText(1).substr(0, 11), "Press a key");
}

TEST_F(ConsoleTest, WaitEditKeyShowsTheCursorOnlyWhileItWaits) {
  // The first poll finds nothing, so the call has to wait and show a frame with the cursor before
  // z arrives.
  terminal_.PressAfterPolls(1, CharKey('z'));
  EXPECT_EQ(console_.WaitEditKey(), CharKey('z'));
  EXPECT_TRUE(terminal_.last_screen().cursor_visible());
  EXPECT_FALSE(console_.screen().cursor_visible());
}

TEST_F(ConsoleTest, WaitEditKeyTakesABreakRequestAsCtrlC) {
  terminal_.Break();
  EXPECT_EQ(console_.WaitEditKey(), kBreakKey);
  EXPECT_FALSE(console_.screen().cursor_visible());
  EXPECT_FALSE(terminal_.break_pending());
}

TEST_F(ConsoleTest, CtrlCPressedDuringALongSearchArrivesAtTheRightPoll) {
  terminal_.PressAfterPolls(3, kBreakKey);
  EXPECT_EQ(console_.PollKey(), std::nullopt);
  EXPECT_EQ(console_.PollKey(), std::nullopt);
  EXPECT_EQ(console_.PollKey(), std::nullopt);
  EXPECT_EQ(console_.PollKey(), kBreakKey);
  // Each poll offers the terminal a frame, so three empty polls and the one that finds Ctrl-C make
  // four.
  EXPECT_EQ(terminal_.frames(Refresh::kWhenDue), 4);
}

TEST_F(ConsoleTest, BellWithAPendingBreakRequestEndsTheRunWithBreak) {
  console_.screen().Locate(10, 20);
  // Leaves the cursor in the middle of row 10, so the break message has to start on a new line,
  // row 11.
  console_.screen().Print("abc");
  terminal_.Break();
  EXPECT_THROW(console_.Bell(), ProgramEnded);
  EXPECT_EQ(console_.screen().RowText(11).substr(0, 8), "*Break* ");
  EXPECT_EQ(terminal_.bells(), 0);
  EXPECT_FALSE(terminal_.break_pending());
}

TEST_F(ConsoleTest, BellSoundsWhenNoBreakIsPending) {
  console_.Bell();
  EXPECT_EQ(terminal_.bells(), 1);
}

TEST_F(ConsoleTest, BellCodesWrittenToTheScreenSoundAtTheNextFrame) {
  console_.screen().Print("\a\a");
  EXPECT_EQ(terminal_.bells(), 0);
  console_.Present();
  EXPECT_EQ(terminal_.bells(), 2);
}

TEST_F(ConsoleTest, PauseIsRecordedAndLeavesTypedKeysWaiting) {
  terminal_.Type("q");
  console_.Pause(std::chrono::milliseconds(1500));
  ASSERT_EQ(terminal_.pauses().size(), 1U);
  EXPECT_EQ(terminal_.pauses()[0], std::chrono::milliseconds(1500));
  EXPECT_EQ(console_.PollKey(), CharKey('q'));
}

TEST(ConsoleWidthTest, TakesItsWidthFromTheTerminal) {
  // Built outside the fixture, whose terminal is made without a width.
  FakeTerminal narrow(40);
  Console console(narrow);
  EXPECT_EQ(console.screen().width(), 40);
}

}  // namespace
}  // namespace logsnip
