// SPDX-License-Identifier: MIT
#include "errors/step_runner.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace logsnip {
namespace {

// Answers every failure with kAskForNameAgain and keeps what it was given.
class KeepingHandler : public FailureHandler {
 public:
  // The pairs stay in call order, so a test sees how often the handler was asked and with what.
  // The fixed answer differs from kNextStep, which tells a handled failure from a step that
  // succeeded.
  Continuation TakeFailure(Line line, ErrorNumber number) override {
    taken.emplace_back(line, number);
    return Continuation::kAskForNameAgain;
  }
  std::vector<std::pair<Line, ErrorNumber>> taken;
};

TEST(StepRunnerTest, AFailingStepGoesToTheHandlerUnderItsLine) {
  KeepingHandler handler;
  StepRunner steps(handler);
  EXPECT_EQ(steps.Run(Line::k310, [] { Raise(ErrorNumber::kDiskFull); }),
            Continuation::kAskForNameAgain);
  // A step that raises nothing never reaches the handler, so `taken` still holds just the k310
  // pair.
  EXPECT_EQ(steps.Run(Line::k320, [] {}), Continuation::kNextStep);
  EXPECT_EQ(handler.taken,
            (std::vector<std::pair<Line, ErrorNumber>>{{Line::k310, ErrorNumber::kDiskFull}}));
}

TEST(StepRunnerTest, AReturnedFailureRaisedInAStepGoesToTheHandlerAndNoneGoesOn) {
  struct Case {
    ErrorNumber returned;
    Continuation continuation;
    bool went_on;  // the step went on past RaiseIfFailed
  };
  const Case cases[] = {
      {ErrorNumber::kNone, Continuation::kNextStep, true},
      {ErrorNumber::kDiskMediaError, Continuation::kAskForNameAgain, false},
      {ErrorNumber::kOverflow, Continuation::kAskForNameAgain, false},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so `taken` counts that case's failure alone.
    KeepingHandler handler;
    StepRunner steps(handler);
    bool went_on = false;
    EXPECT_EQ(steps.Run(Line::k230,
                        [&] {
                          // For kDiskMediaError control leaves the step here: went_on stays false
                          // and `taken` gets one pair, k230 with that error.
                          RaiseIfFailed(c.returned);
                          went_on = true;
                        }),
              c.continuation);
    EXPECT_EQ(went_on, c.went_on);
    EXPECT_EQ(handler.taken.size(), c.went_on ? 0U : 1U);
    // front() needs a non-empty vector, and the kNone case leaves `taken` empty.
    if (!c.went_on) {
      EXPECT_EQ(handler.taken.front(), std::make_pair(Line::k230, c.returned));
    }
  }
}

}  // namespace
}  // namespace logsnip
