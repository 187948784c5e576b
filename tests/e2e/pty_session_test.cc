// SPDX-License-Identifier: MIT
// The harness itself, run against small shell scripts instead of logsnip, so
// that a fault in the harness is not mistaken for one in the program.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "redirected_run.h"
#include "support/exit_status.h"
#include "support/pty_session.h"
#include "support/terminal_settings.h"
#include "temp_dir.h"

namespace logsnip::e2e {
namespace {

using std::chrono::milliseconds;

// Runs short /bin/sh scripts in a pseudo-terminal and compares what the harness reports with what
// each script is known to do. Script() wraps the text as a "-c" command, and a test may then
// change the directory, environment, size or limits in the returned options before a PtySession
// starts it. From there a test waits for a screen state or for the exit, then reads the screen,
// cursor, transcript or status. Where a script must be ready for a key or signal, it prints a word
// first and the test waits for that word. The last tests cover the temporary directory and runs
// with redirected streams.
PtyOptions Script(std::string script) {
  return PtyOptions{.program = "/bin/sh", .arguments = {"-c", std::move(script)}};
}

TEST(PtySessionTest, ShowsTextWrittenAtAnAddressedPosition) {
  // The sleep keeps the script alive while the screen is examined. Five letters from column 37
  // fill columns 37 to 41 and leave the cursor at 42; the row is 36 + 5 + 39 = 80 cells.
  PtySession session(Script(R"(printf '\033[13;37Hhello'; sleep 1)"));
  ASSERT_TRUE(session.WaitForText(13, 37, "hello"));
  EXPECT_EQ(session.Cursor(), (Position{13, 42}));
  EXPECT_EQ(session.NonBlankExtent(13), std::make_pair(37, 41));
  EXPECT_EQ(session.Row(13), std::string(36, ' ') + "hello" + std::string(39, ' '));
  EXPECT_EQ(session.RowTrimmed(12), "");
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
}

TEST(PtySessionTest, KeepsWhatTheProgramWroteJustBeforeItEnded) {
  PtySession session(Script(R"(printf '\033[25;75Hlast'; exit 0)"));
  // Nothing waits for the text first, so the exit wait itself must take in output still unread
  // when the program ends.
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_TRUE(session.TextAt(25, 75, "last")) << session.ScreenDump();
}

TEST(PtySessionTest, StopsAtTheFirstScreenOnWhichTheConditionHolds) {
  // Both screens may arrive in a single read. The wait has to look at the states in between, or
  // "first" would already be overwritten when the condition is tested.
  PtySession session(Script(R"(printf '\033[2J\033[Hfirst'; printf '\033[2J\033[Hsecond')"));
  ASSERT_TRUE(session.WaitForText(1, 1, "first"));
  EXPECT_EQ(session.RowTrimmed(1), "first");
  ASSERT_TRUE(session.WaitForText(1, 1, "second"));
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
}

TEST(PtySessionTest, DecodesUtf8IntoOneCellPerCharacter) {
  // The octal bytes are three for the box corner and two for the accented e. With the x that makes
  // six bytes but three cells, columns 3 to 5.
  PtySession session(Script(R"(printf '\033[2;3H\342\225\224\303\251x')"));
  ASSERT_TRUE(session.WaitForText(2, 3, "╔éx"));
  EXPECT_EQ(session.Cell(2, 4), "é");
  EXPECT_EQ(session.NonBlankExtent(2), std::make_pair(3, 5));
}

TEST(PtySessionTest, GivesTheProgramItsOwnTerminalOfTheChosenSize) {
  PtySession session(
      Script("stty size; for fd in 0 1 2; do test -t $fd && printf T || printf -; done; echo;"
             " ps -o sid= -p $$ | tr -d ' '; echo $$"));
  // Row 2 has one T for each standard stream that is a terminal. Rows 3 and 4 are the session id
  // and the shell's own process id, which are equal only for a session leader.
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_EQ(session.RowTrimmed(1), "25 80");
  EXPECT_EQ(session.RowTrimmed(2), "TTT");
  EXPECT_EQ(session.RowTrimmed(3), session.RowTrimmed(4)) << "not a session leader";
}

TEST(PtySessionTest, HonoursColumnsRowsDirectoryAndEnvironment) {
  TempDir dir;
  // ${LINES-none} prints "none" only when LINES is unset, so this also checks that no LINES value
  // reaches the program.
  PtyOptions options = Script(R"(stty size; pwd; echo "$LOGSNIP_PAUSE_MS ${LINES-none}")");
  options.working_directory = dir.Path();
  options.environment = {{"LOGSNIP_PAUSE_MS", "0"}};
  options.columns = 100;
  options.rows = 30;
  PtySession session(options);
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_EQ(session.Columns(), 100);
  EXPECT_EQ(session.RowTrimmed(1), "30 100");
  // Both paths are made canonical because pwd may spell the directory differently, for instance
  // through a symbolic link.
  EXPECT_EQ(std::filesystem::canonical(session.RowTrimmed(2)),
            std::filesystem::canonical(dir.Path()));
  EXPECT_EQ(session.RowTrimmed(3), "0 none");
}

TEST(PtySessionTest, ResizesTheWindowAndTheScreen) {
  PtySession session(Script(R"(trap 'stty size' WINCH; echo ready; read x)"));
  // "ready" is printed after the trap is set. A resize sent earlier could go unnoticed, since
  // SIGWINCH is ignored by default.
  ASSERT_TRUE(session.WaitForText(1, 1, "ready"));
  session.Resize(25, 40);
  ASSERT_TRUE(session.WaitForText(2, 1, "25 40"));
  EXPECT_EQ(session.Columns(), 40);
  EXPECT_EQ(session.Row(2), "25 40" + std::string(35, ' '));
}

TEST(PtySessionTest, PassesTypedBytesToTheProgram) {
  PtySession session(Script(R"(echo ready; read line; printf '[%s]' "$line")"));
  ASSERT_TRUE(session.WaitForText(1, 1, "ready"));
  // The terminal is in its cooked mode, which turns the carriage return into the newline that read
  // waits for. The echo takes row 2, so the script's answer lands on row 3.
  session.Type("abc\r");
  ASSERT_TRUE(session.WaitForText(3, 1, "[abc]"));
  EXPECT_EQ(session.RowTrimmed(2), "abc") << "the cooked terminal echoes";
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
}

TEST(PtySessionTest, FollowsCursorVisibilityAndShape) {
  // Each read holds the script at one cursor state until a key is typed, so the hidden cursor
  // can't be missed. The sequence with 4 selects an underline, which CursorShape() reports as 2.
  PtySession session(Script(R"(printf '\033[?25l'; read x; printf '\033[?25h\033[4 q'; read x)"));
  ASSERT_TRUE(session.WaitFor([&] { return !session.CursorVisible(); }, "cursor hidden"));
  session.Type("\r");
  ASSERT_TRUE(session.WaitFor([&] { return session.CursorVisible(); }, "cursor shown"));
  ASSERT_TRUE(session.WaitFor([&] { return session.CursorShape() == 2; }, "underline cursor"));
  session.Type("\r");
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
}

TEST(PtySessionTest, CountsBellsAndNoticesTheAlternateScreen) {
  PtySession session(Script(R"(printf '\007\007\033[?1049hA\033[?1049l')"));
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_EQ(session.BellCount(), 2);
  EXPECT_TRUE(session.AltScreenUsed());
  // The A was drawn on the alternate screen, which has been left again, so the main screen is
  // blank. AltScreenUsed() still remembers the visit, and the transcript holds the raw bytes.
  EXPECT_TRUE(session.ScreenBlank()) << session.ScreenDump();
  EXPECT_EQ(session.Transcript(), "\a\a\033[?1049hA\033[?1049l");
}

TEST(PtySessionTest, DeliversSignalsToTheProgram) {
  // A shell runs a trap only after its current foreground command ends, so the short sleeps keep
  // the reaction quick. Exit status 7 shows that the trap ran and the signal did not kill the
  // shell.
  PtySession session(
      Script(R"(trap 'echo got-term; exit 7' TERM; echo ready; while :; do sleep 0.05; done)"));
  ASSERT_TRUE(session.WaitForText(1, 1, "ready"));
  session.Signal(SIGTERM);
  ASSERT_TRUE(session.WaitForText(2, 1, "got-term"));
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(7));
}

struct EndCase {
  const char* script;
  ExitStatus status;
};

class PtySessionEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(PtySessionEndTest, ReportsHowTheProgramEnded) {
  PtySession session(Script(GetParam().script));
  EXPECT_EQ(session.WaitForExit(), GetParam().status);
  // The status stays available after the wait that collected it.
  EXPECT_EQ(session.Status(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Ends, PtySessionEndTest,
                         testing::Values(EndCase{"exit 0", ExitStatus::Exited(0)},
                                         EndCase{"exit 3", ExitStatus::Exited(3)},
                                         EndCase{"kill -TERM $$", ExitStatus::Killed(SIGTERM)},
                                         EndCase{"kill -KILL $$", ExitStatus::Killed(SIGKILL)}));

TEST(PtySessionTest, ComparesTerminalSettingsBeforeAndAfterTheRun) {
  PtySession unchanged(Script(R"(saved=$(stty -g); stty raw -echo; stty "$saved")"));
  unchanged.WaitForExit();
  EXPECT_EQ(TermiosDifference(unchanged.TermiosBefore(), unchanged.TermiosNow()), "");

  // The counterpart with a real change: raw and -echo clear local flags, so the comparison must
  // name c_lflag. Without it, a comparison that found nothing ever would pass.
  PtySession changed(Script("stty raw -echo"));
  changed.WaitForExit();
  std::string difference = TermiosDifference(changed.TermiosBefore(), changed.TermiosNow());
  EXPECT_NE(difference.find("c_lflag"), std::string::npos) << difference;
}

TEST(PtySessionTest, StartsWithTheGivenTerminalSettings) {
  // The probe only supplies a complete, valid set of settings, in which the erase character alone
  // is then changed to 8, which stty shows as ^H.
  PtySession probe(Script("true"));
  termios settings = probe.TermiosBefore();
  settings.c_cc[VERASE] = 8;
  // stty -a puts several settings on a line; tr splits them so that grep counts exactly one match.
  PtyOptions options = Script(R"(stty -a | tr ';' '\n' | grep -c 'erase = ^H')");
  options.initial_termios = settings;
  PtySession session(options);
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_EQ(session.TermiosBefore().c_cc[VERASE], 8);
  EXPECT_EQ(session.RowTrimmed(1), "1");
}

TEST(PtySessionTest, AppliesTheFileSizeLimitWithoutKillingTheProgram) {
  TempDir dir;
  PtyOptions options = Script("head -c 5000 /dev/zero > big; echo \"status $?\"");
  options.working_directory = dir.Path();
  options.file_size_limit = 1000;
  PtySession session(options);
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
  // head may print an error message of its own, so the status line is found relative to the
  // cursor: it is the last line written, one row above.
  EXPECT_NE(session.RowTrimmed(session.Cursor().row - 1), "status 0") << session.ScreenDump();
  // Of the 5000 bytes asked for, those up to the limit are kept.
  EXPECT_EQ(dir.ReadFile("big").size(), 1000u);
}

TEST(PtySessionTest, FailsAWaitWhenTheProgramEndsFirst) {
  PtySession session(Script("echo bye"));
  // The failed wait must both return false and record a test failure. The outer macro catches that
  // failure and checks its text, so this test itself passes.
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(session.WaitForText(1, 1, "never")),
                          "closed the terminal before this held");
  EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0));
}

TEST(PtySessionTest, FailsAWaitThatOutlastsItsTimeout) {
  PtySession session(Script("echo waiting; sleep 30"));
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(session.WaitForText(5, 1, "never", milliseconds(100))),
                          "timed out after 100 ms");
  // The script would sleep for 30 seconds. After this wait gives up, the status is a kill by
  // SIGKILL, so a hung program does not outlive the timeout.
  EXPECT_NONFATAL_FAILURE(session.WaitForExit(milliseconds(100)), "waiting for the program to end");
  EXPECT_EQ(session.Status(), ExitStatus::Killed(SIGKILL));
}

TEST(PtySessionTest, RefusesAProgramThatCannotBeStarted) {
  EXPECT_THROW(PtySession({.program = "/nonexistent/program"}), std::runtime_error);
}

TEST(TempDirTest, WritesReadsListsAndRemovesFiles) {
  std::filesystem::path path;
  {
    TempDir dir;
    path = dir.Path();
    EXPECT_TRUE(dir.FileNames().empty());
    // The explicit length keeps the zero byte and what follows it; a plain literal would stop at
    // "a".
    dir.WriteFile("callers", std::string("a\0b", 3));
    dir.WriteFile("b.txt", "");
    EXPECT_EQ(dir.ReadFile("callers"), std::string("a\0b", 3));
    // The names come back sorted, although callers was written first.
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"b.txt", "callers"}));
    EXPECT_TRUE(dir.Exists("b.txt"));
    EXPECT_FALSE(dir.Exists("callers.new"));
    EXPECT_THROW(dir.ReadFile("callers.new"), std::runtime_error);
  }
  // The inner block ends the TempDir's life, and its directory must go with it, files included.
  EXPECT_FALSE(std::filesystem::exists(path));
}

struct StreamCase {
  StreamKind input;
  StreamKind output;
  const char* terminals;  // T or - for stdin and stdout
};

class RedirectedRunTest : public testing::TestWithParam<StreamCase> {};

TEST_P(RedirectedRunTest, ConnectsTheStreamsAsAsked) {
  // The script reports on standard error, which is neither of the two streams under test, so the
  // answer arrives even when standard output is discarded.
  RedirectedRunResult result = RunRedirected(
      {.program = "/bin/sh",
       .arguments = {"-c",
                     "for fd in 0 1; do test -t $fd && printf T >&2 || printf - >&2; done;"
                     " echo out; exit 4"},
       .input = GetParam().input,
       .output = GetParam().output});
  EXPECT_EQ(result.status, ExitStatus::Exited(4));
  EXPECT_EQ(result.error, GetParam().terminals);
  // A terminal's output processing turns "\n" into "\r\n", a pipe passes it unchanged, and the
  // null device leaves nothing to collect.
  EXPECT_EQ(result.output, GetParam().output == StreamKind::kNull       ? ""
                           : GetParam().output == StreamKind::kTerminal ? "out\r\n"
                                                                        : "out\n");
}

// The cases with a terminal on one side only, "T-" and "-T", would expose a mix-up of the two
// streams.
INSTANTIATE_TEST_SUITE_P(Streams, RedirectedRunTest,
                         testing::Values(StreamCase{StreamKind::kNull, StreamKind::kPipe, "--"},
                                         StreamCase{StreamKind::kPipe, StreamKind::kNull, "--"},
                                         StreamCase{StreamKind::kTerminal, StreamKind::kPipe, "T-"},
                                         StreamCase{StreamKind::kNull, StreamKind::kTerminal, "-T"},
                                         StreamCase{StreamKind::kTerminal, StreamKind::kTerminal,
                                                    "TT"}));

}  // namespace
}  // namespace logsnip::e2e
