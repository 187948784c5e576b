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
  // The answer is fixed so that a kAskForNameAgain from Run can only have come from here; a step
  // that does not fail gives kNextStep instead.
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
  EXPECT_EQ(steps.Run(Line::k320, [] {}), Continuation::kNextStep);
  // One entry after two runs: the step under k320 did not fail, so it must not have reached the
  // handler.
  EXPECT_EQ(handler.taken,
            (std::vector<std::pair<Line, ErrorNumber>>{{Line::k310, ErrorNumber::kDiskFull}}));
}

TEST(StepRunnerTest, WithoutAHandlerAFailureGoesOnToTheCallerUntouched) {
  StepRunner steps = StepRunner::Unhandled();
  EXPECT_EQ(steps.Run(Line::k320, [] {}), Continuation::kNextStep);
  try {
    steps.Run(Line::k310, [] { Raise(ErrorNumber::kDiskMediaError); });
    // Reached only when Run returns normally. Without it, a swallowed failure would skip the catch
    // block and the test would pass unchecked.
    ADD_FAILURE() << "the failure did not reach the caller";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), ErrorNumber::kDiskMediaError);
  }
}

}  // namespace
}  // namespace logsnip
