// SPDX-License-Identifier: MIT
// The start of a run as the operator sees it in a real terminal: the banner,
// the instruction screen, the key that ends its wait, and the terminal left
// as it was found on every way out.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <string>

#include "redirected_run.h"
#include "support/exit_status.h"
#include "support/pty_session.h"
#include "support/terminal_settings.h"
#include "temp_dir.h"

namespace logsnip::e2e {
namespace {

constexpr const char* kInstructionLine1 = "This program will split the CALLERS log into two parts.";
constexpr const char* kInstructionLine2 = "Make sure that file is on the default drive and";
constexpr const char* kInstructionLine3 = "then press any key to continue . . .";
constexpr const char* kDateExplanation =
    "The date that is entered is the new final date of the saved CALLERS file.";
// The trailing blank belongs to the prompt on screen. RowTrimmed drops it, so a test that compares
// the whole of row 15 spells the text without it.
constexpr const char* kDatePrompt = "Enter the final date for the saved CALLERS file: ";

// The helpers come in pairs: a ...Shown function judges the screen as it is now, and its
// WaitFor... partner repeats that judgement until it holds. The parameterised fixtures below
// inherit them all.
class SpineTest : public testing::Test {
 protected:
  // logsnip in the test's own directory with a pause of `pause_ms`.
  PtyOptions Logsnip(int pause_ms) const {
    return PtyOptions{.working_directory = dir_.Path(),
                      .environment = {{"LOGSNIP_PAUSE_MS", std::to_string(pause_ms)}}};
  }

  // Both ends count, so (14, 14) checks a single row. A row passes when NonBlankExtent has no
  // value for it.
  static bool RowsBlank(const PtySession& session, int first, int last) {
    for (int row = first; row <= last; ++row) {
      if (session.NonBlankExtent(row)) return false;
    }
    return true;
  }

  // All four banner lines are complete.
  static bool BannerShown(const PtySession& session) {
    // The banner is drawn over time, so a match on the start of a line could come too early. The
    // extents of rows 16 and 17 also fix the last column, which makes a half-written line fail.
    return session.TextAt(13, 37, "LOGSNIP") &&
           session.TextAt(15, 29, "CALLERS log save program") &&
           session.TextAt(16, 25, "Version 1.0") &&
           session.NonBlankExtent(16) == std::make_pair(25, 55) &&
           session.NonBlankExtent(17) == std::make_pair(27, 53);
  }

  // The three instruction lines stand alone on the cleared screen.
  static bool InstructionScreenShown(const PtySession& session) {
    // Rows 4 to 25 include the banner's rows 13 to 17, so this cannot hold while any of the banner
    // is still there.
    return session.RowTrimmed(1) == kInstructionLine1 &&
           session.RowTrimmed(2) == kInstructionLine2 &&
           session.RowTrimmed(3) == kInstructionLine3 && RowsBlank(session, 4, 25);
  }

  // The final-date entry waits with its prompt at row 15.
  static bool DatePromptShown(const PtySession& session) {
    return session.TextAt(10, 1, kDateExplanation) && session.TextAt(15, 1, kDatePrompt);
  }

  static bool WaitForBanner(PtySession& session) {
    return session.WaitFor([&] { return BannerShown(session); }, "the banner at rows 13 to 17");
  }

  static bool WaitForInstructionScreen(PtySession& session) {
    return session.WaitFor([&] { return InstructionScreenShown(session); },
                           "the instruction screen on rows 1 to 3, the rest blank");
  }

  static bool WaitForDatePrompt(PtySession& session) {
    return session.WaitFor([&] { return DatePromptShown(session); },
                           "the date explanation at row 10 and the date prompt at row 15");
  }

  // Ctrl-C at the date prompt: "*Break*" on the next row, then the program
  // end with its line end, status 0, the terminal as before the run.
  static void BreakAtTheDatePrompt(PtySession& session) {
    // This is the byte of the key, not a signal: the program reads it as input because ISIG is off
    // while it runs.
    session.Type("\x03");
    // A failed ASSERT leaves only this helper. The calling test goes on with its next statement.
    ASSERT_TRUE(session.WaitForText(16, 1, "*Break*"));
    // The end is awaited before the cursor and the terminal settings are compared, since the
    // program may restore them as late as its exit.
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(session.RowTrimmed(16), "*Break*");
    // "*Break*" stands on row 16, and the line end after it takes the cursor to column 1 of row
    // 17.
    EXPECT_EQ(session.Cursor(), (Position{17, 1})) << session.ScreenDump();
    EXPECT_TRUE(session.CursorVisible());
    EXPECT_EQ(TermiosDifference(session.TermiosBefore(), session.TermiosNow()), "");
  }

  // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
  TempDir dir_;
};

TEST_F(SpineTest, ShowsTheBannerCentredOnACleanScreenThenTheInstructions) {
  PtySession session(Logsnip(200));
  ASSERT_TRUE(WaitForBanner(session));
  // The seven letters fill columns 37 to 43, around column 40. The 24 characters of the next line
  // fill 29 to 52, around 40.5.
  EXPECT_EQ(session.NonBlankExtent(13), std::make_pair(37, 43));
  EXPECT_EQ(session.NonBlankExtent(15), std::make_pair(29, 52));
  EXPECT_EQ(session.Text(16, 25, 31).substr(0, 11), "Version 1.0");
  // Together with the rows that BannerShown checks, these ranges cover the screen from row 1 to
  // row 25.
  EXPECT_TRUE(RowsBlank(session, 1, 12) && RowsBlank(session, 14, 14) && RowsBlank(session, 18, 25))
      << session.ScreenDump();
  EXPECT_FALSE(session.CursorVisible());

  ASSERT_TRUE(WaitForInstructionScreen(session));
  EXPECT_FALSE(session.CursorVisible());
  EXPECT_FALSE(session.AltScreenUsed());
  // The settings must be read while the program still waits for a key, because its exit puts the
  // old ones back.
  termios during = session.TermiosNow();
  EXPECT_EQ(during.c_lflag & (ISIG | ICANON | ECHO), 0u)
      << "keys must arrive one by one, unechoed, with Ctrl-C as a key";
  EXPECT_TRUE(dir_.FileNames().empty());
}

// `name` becomes the end of the test's name, so it must be unique and hold only letters, digits or
// underscores. `bytes` is a C string and cannot carry a NUL key.
struct KeyCase {
  const char* name;
  const char* bytes;
};

class SpineKeyTest : public SpineTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(SpineKeyTest, KeyAtTheInstructionScreenLeadsToTheDateEntry) {
  PtySession session(Logsnip(200));
  ASSERT_TRUE(WaitForInstructionScreen(session));
  // Some keys send several bytes, such as three for the up arrow. They must count as one key: a
  // byte left over would reach the date entry and show in row 15.
  session.Type(GetParam().bytes);
  ASSERT_TRUE(WaitForDatePrompt(session));
  // The date entry is drawn below the instructions without clearing them.
  EXPECT_EQ(session.RowTrimmed(1), kInstructionLine1);
  EXPECT_EQ(session.RowTrimmed(2), kInstructionLine2);
  EXPECT_EQ(session.RowTrimmed(3), kInstructionLine3);
  EXPECT_TRUE(RowsBlank(session, 4, 9)) << "the key is not echoed\n" << session.ScreenDump();
  EXPECT_EQ(session.RowTrimmed(15), "Enter the final date for the saved CALLERS file:")
      << "the key is not passed on to the date entry";
  BreakAtTheDatePrompt(session);
  EXPECT_TRUE(dir_.FileNames().empty());
}

// A hexadecimal escape runs on through every hex digit that follows. "\x1b[A" and "\x1bOP" are
// sound because '[' and 'O' are not hex digits. Ctrl-C is an ordinary key here, while at the date
// prompt it ends the run.
INSTANTIATE_TEST_SUITE_P(Keys, SpineKeyTest,
                         testing::Values(KeyCase{"Letter", "x"}, KeyCase{"CtrlC", "\x03"},
                                         KeyCase{"Enter", "\r"}, KeyCase{"Space", " "},
                                         KeyCase{"UpArrow", "\x1b[A"}, KeyCase{"F1", "\x1bOP"},
                                         KeyCase{"Utf8Letter", "\xc3\xa9"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SpineTest, KeyTypedDuringThePauseEndsTheWaitAtOnce) {
  PtySession session(Logsnip(300));
  ASSERT_TRUE(WaitForBanner(session));
  // The key is sent while the banner is still up, before the program asks for it. The test does
  // not wait for the instruction screen, which may pass too quickly to be seen, and checks its
  // text afterwards.
  session.Type("k");
  ASSERT_TRUE(WaitForDatePrompt(session));
  EXPECT_EQ(session.RowTrimmed(3), kInstructionLine3);
  BreakAtTheDatePrompt(session);
}

TEST_F(SpineTest, CtrlBreakDuringThePauseIsTakenAsTheKey) {
  PtySession session(Logsnip(300));
  ASSERT_TRUE(WaitForBanner(session));
  // Unlike the typed "\x03" of the other tests, this is a real SIGINT sent to the program.
  session.Signal(SIGINT);
  ASSERT_TRUE(WaitForDatePrompt(session));
  EXPECT_EQ(session.Status(), std::nullopt) << "SIGINT must not end the program";
  BreakAtTheDatePrompt(session);
}

class SpineSignalTest : public SpineTest, public testing::WithParamInterface<int> {};

TEST_P(SpineSignalTest, SignalDuringThePauseEndsTheRunAndRestoresTheTerminal) {
  // The long pause leaves ample time for the signal to arrive before the instruction screen is
  // due.
  PtySession session(Logsnip(5000));
  ASSERT_TRUE(WaitForBanner(session));
  session.Signal(GetParam());
  ExitStatus status = session.WaitForExit();
  // Any end but SIGKILL is accepted, be it an exit status or death by the signal sent. What counts
  // is the state of the terminal.
  EXPECT_NE(status, ExitStatus::Killed(SIGKILL));
  EXPECT_EQ(TermiosDifference(session.TermiosBefore(), session.TermiosNow()), "");
  EXPECT_TRUE(session.CursorVisible()) << "the cursor is shown again";
  EXPECT_TRUE(dir_.FileNames().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, SpineSignalTest, testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& param_info) {
                           // The name comes without its prefix, "TERM" for SIGTERM. It is null for
                           // an unknown number, which std::string cannot take, so the list may
                           // hold only valid signals.
                           return std::string(sigabbrev_np(param_info.param));
                         });

struct StreamsCase {
  const char* name;
  StreamKind input;
  StreamKind output;
};

class SpineStreamsTest : public SpineTest, public testing::WithParamInterface<StreamsCase> {};

TEST_P(SpineStreamsTest, RefusesToRunWithoutATerminalOnBothStreams) {
  RedirectedRunResult result = RunRedirected({.working_directory = dir_.Path(),
                                              .environment = {{"LOGSNIP_PAUSE_MS", "0"}},
                                              .input = GetParam().input,
                                              .output = GetParam().output});
  EXPECT_EQ(result.status, ExitStatus::Exited(2));
  EXPECT_EQ(result.output, "") << "nothing is drawn";
  // An empty text must stop the test here: size() - 1 would wrap round to npos, the very value
  // find returns when there is no newline, and the next check would pass.
  ASSERT_FALSE(result.error.empty());
  // The first newline must be the last character, which proves one line and its line end at once.
  EXPECT_EQ(result.error.find('\n'), result.error.size() - 1)
      << "one line on standard error: " << result.error;
  EXPECT_NE(result.error.find("(logsnip --help)"), std::string::npos)
      << "the way to the command-line form: " << result.error;
  EXPECT_TRUE(dir_.FileNames().empty());
}

// The fourth pairing, a terminal on both streams, is absent because there the program runs.
INSTANTIATE_TEST_SUITE_P(
    Streams, SpineStreamsTest,
    testing::Values(StreamsCase{"NullInPipeOut", StreamKind::kNull, StreamKind::kPipe},
                    StreamsCase{"TerminalInPipeOut", StreamKind::kTerminal, StreamKind::kPipe},
                    StreamsCase{"NullInTerminalOut", StreamKind::kNull, StreamKind::kTerminal}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace logsnip::e2e
