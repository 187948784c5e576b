// SPDX-License-Identifier: MIT
// The window made 60 columns by 20 rows and back to 80 by 25 in each phase
// of a run: while it is too small, only what fits is drawn, no row wraps
// and nothing scrolls, and its last row tells the size needed; at full
// size again the whole screen comes back; the run goes on unchanged, to
// the same files.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "run_fixture.h"
#include "run_phase.h"
#include "screen_snapshot.h"
#include "syscall_tracer.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Call;
using logsnip::testing::OutputFile;

constexpr int kRecords = 600;
constexpr int kCut = 300;
constexpr int kSmallRows = 20;
constexpr int kSmallColumns = 60;
constexpr std::string_view kNotice = "logsnip needs a window of 80 x 25";

// The first `columns` characters of a row of the full screen.
std::string Clipped(const std::string& row, int columns) {
  std::string out;
  int count = 0;
  for (std::size_t i = 0; i < row.size() && count < columns; ++count) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(row[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    out += row.substr(i, length);
    i += length;
  }
  return out;
}

class ResizeTest : public RunTest, public ::testing::WithParamInterface<Phase> {
 protected:
  void SetUp() override {
    for (int i = 1; i <= kRecords; ++i) {
      log_.push_back(Call(i <= kCut ? "12-01-87" : "12-02-87", "CALLER " + std::to_string(i)));
    }
    WriteLog(log_);
  }
  void TearDown() override {
    tracer_.reset();
    RunTest::TearDown();
  }

  // The small window shows the top-left of `full` and the notice on its
  // last row.
  bool ShowsClipped(const ScreenSnapshot& full) const {
    if (session().Rows() != kSmallRows || session().Columns() != kSmallColumns) return false;
    for (int row = 1; row < kSmallRows; ++row) {
      if (session().Row(row) !=
          Clipped(full.rows[static_cast<std::size_t>(row - 1)], kSmallColumns)) {
        return false;
      }
    }
    return session().RowTrimmed(kSmallRows) == kNotice;
  }

  // Types the name and Enter with a tracer attached, and stops the
  // program at the stop of `phase`.
  bool AnswerNameTracedTo(Phase phase) {
    if (!session().WaitFor([&] { return NamePromptWaiting(); }, "the name prompt")) return false;
    session().Type("saved.log");
    if (!session().WaitFor(
            [&] {
              return session().Cursor() == Position{17, 48};
            },
            "the name typed")) {
      return false;
    }
    std::this_thread::sleep_for(kLongerThanAFrame);
    const pid_t pid = session().Pid();
    tracer_ = std::make_unique<SyscallTracer>(pid);
    session().Type(kEnterKey);
    return RunToTheStop(*tracer_, pid, dir_, phase);
  }

  // Lets the stopped program run on to its next frame and stops it there.
  // It is held stopped for longer than a frame first: a frame is then due
  // at its very next progress step, which comes long before the end of the
  // run. Otherwise frames are coalesced, and when the rest of the run takes
  // less than a frame interval the next frame is the run's last: a second
  // resize then comes after the last frame and no full redraw follows it.
  bool RunToTheNextFrame() {
    std::this_thread::sleep_for(kLongerThanAFrame);
    return tracer_->RunUntil(IsFrame, "the next frame");
  }

  std::vector<std::string> log_;
  std::unique_ptr<SyscallTracer> tracer_;
};

TEST_P(ResizeTest, ASmallWindowShowsWhatFitsAndTheFullSizeBringsBackTheWholeScreen) {
  const Phase phase = GetParam();
  const bool traced = Traced(phase);
  if (traced && TracingRefused()) GTEST_SKIP() << *TracingRefused();
  Start();
  switch (phase) {
    case Phase::kInstructions:
      ASSERT_TRUE(session().WaitFor(
          [&] {
            return session().TextAt(3, 1, kInstructionLine3) &&
                   session().Cursor() == Position{4, 1};
          },
          "the instruction screen"));
      break;
    case Phase::kDateEntry:
      ASSERT_TRUE(ReachDatePrompt());
      // A field that runs past column 60.
      session().Type("12-01-87 and more");
      ASSERT_TRUE(session().WaitFor(
          [&] {
            return session().Cursor() == Position{15, 67};
          },
          "the typed text"));
      break;
    case Phase::kNameEntry:
      ASSERT_TRUE(ReachDatePrompt());
      TypeDate("12-01-87");
      ASSERT_TRUE(session().WaitFor([&] { return NamePromptWaiting(); }, "the name prompt"));
      session().Type("sav");
      ASSERT_TRUE(session().WaitFor(
          [&] {
            return session().Cursor() == Position{17, 42};
          },
          "the typed text"));
      break;
    case Phase::kSearch:
    case Phase::kFirstCopy:
    case Phase::kSecondCopy: {
      ASSERT_TRUE(ReachDatePrompt());
      TypeDate("12-01-87");
      ASSERT_TRUE(AnswerNameTracedTo(phase));
      break;
    }
  }
  // The screen as the program drew it at full size.
  if (traced) {
    ASSERT_TRUE(session().WaitFor([&] { return session().TextAt(10, 10, kSearchHeading); },
                                  "the search heading"));
  }
  const ScreenSnapshot full = SnapshotOf(session());

  session().Resize(kSmallRows, kSmallColumns);
  if (traced) {
    ASSERT_TRUE(RunToTheNextFrame());
    // The run goes on in the small window: its first rows stay the same.
    ASSERT_TRUE(session().WaitFor(
        [&] {
          return session().RowTrimmed(kSmallRows) == kNotice &&
                 session().TextAt(10, 10, kSearchHeading) &&
                 Clipped(session().Row(1), kSmallColumns) == std::string(60, ' ');
        },
        "the heading clipped and the notice"));
  } else {
    // The date's cursor stands beyond column 60: it is not shown; the
    // name's is, where it was.
    const bool cursor_shown = phase == Phase::kNameEntry;
    ASSERT_TRUE(session().WaitFor(
        [&] {
          return ShowsClipped(full) && session().CursorVisible() == cursor_shown &&
                 (!cursor_shown || session().Cursor() == full.cursor);
        },
        "what fits of the screen, the notice and the cursor"));
  }

  session().Resize(25, 80);
  if (traced) {
    ASSERT_TRUE(RunToTheNextFrame());
    ASSERT_TRUE(session().WaitFor(
        [&] { return session().TextAt(10, 10, kSearchHeading) && RowsBlank(15, 25); },
        "the whole screen again"));
    tracer_->Detach();
  } else {
    ASSERT_TRUE(session().WaitFor([&] { return SnapshotOf(session()) == full; },
                                  "the whole screen as it was"));
  }

  switch (phase) {
    case Phase::kInstructions:
      ASSERT_TRUE(ReachDatePrompt());
      TypeDate("12-01-87");
      ASSERT_TRUE(AnswerName("saved.log"));
      break;
    case Phase::kDateEntry:
      session().Type(kEscKey);
      TypeDate("12-01-87");
      ASSERT_TRUE(AnswerName("saved.log"));
      break;
    case Phase::kNameEntry: session().Type("ed.log" + std::string(kEnterKey)); break;
    case Phase::kSearch:
    case Phase::kFirstCopy:
    case Phase::kSecondCopy: break;
  }
  ExpectCleanExit();
  ExpectSplitScreen(kCut, kCut, kRecords - kCut);
  EXPECT_TRUE(FileBytes("saved.log") ==
              OutputFile(std::vector<std::string>(log_.begin(), log_.begin() + kCut)));
  EXPECT_TRUE(FileBytes("callers.new") ==
              OutputFile(std::vector<std::string>(log_.begin() + kCut, log_.end())));
}

INSTANTIATE_TEST_SUITE_P(Phases, ResizeTest,
                         ::testing::Values(Phase::kInstructions, Phase::kDateEntry,
                                           Phase::kNameEntry, Phase::kSearch, Phase::kFirstCopy),
                         [](const auto& param_info) { return PhaseName(param_info.param); });

}  // namespace
}  // namespace logsnip::e2e
