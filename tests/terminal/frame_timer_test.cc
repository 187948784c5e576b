// SPDX-License-Identifier: MIT
#include "terminal/frame_timer.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <csignal>

namespace logsnip {
namespace {

using Clock = FrameTimer::Clock;
using std::chrono::hours;
using std::chrono::milliseconds;

TEST(FrameTimerTest, TellsWhetherTheTimeHasPassedAsTheClockDoes) {
  FrameTimer timer;
  const Clock::time_point now = Clock::now();
  EXPECT_TRUE(timer.Passed(now - hours(1), milliseconds(16)));
  // Not yet: the first look arms the timer, the next ones find it running.
  EXPECT_FALSE(timer.Passed(now, hours(1)));
  EXPECT_FALSE(timer.Passed(now, hours(1)));
  // A frame was drawn: the next look counts afresh.
  timer.Reset();
  EXPECT_TRUE(timer.Passed(now - hours(1), milliseconds(16)));
}

TEST(FrameTimerTest, PassesOnceTheIntervalIsOverAndNotBefore) {
  FrameTimer timer;
  constexpr milliseconds kInterval{5};
  const Clock::time_point since = Clock::now();
  // Looks as a job makes them, one per record, until the timer's signal
  // has come and the clock agrees.
  bool passed = false;
  while (!passed && Clock::now() - since < std::chrono::seconds(10)) {
    passed = timer.Passed(since, kInterval);
  }
  ASSERT_TRUE(passed);
  EXPECT_GE((Clock::now() - since).count(),
            std::chrono::duration_cast<Clock::duration>(kInterval).count());
}

TEST(FrameTimerTest, PassesByTheClockWhenItsSignalIsHeldBack) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGRTMIN);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &held, &before), 0);
  {
    FrameTimer timer;
    constexpr milliseconds kInterval{5};
    const Clock::time_point since = Clock::now();
    bool passed = false;
    while (!passed && Clock::now() - since < std::chrono::seconds(10)) {
      passed = timer.Passed(since, kInterval);
    }
    EXPECT_TRUE(passed);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(FrameTimerTest, PutsThePreviousHandlerOfItsSignalBack) {
  struct sigaction before {};
  sigaction(SIGRTMIN, nullptr, &before);
  {
    FrameTimer timer;
    struct sigaction during {};
    sigaction(SIGRTMIN, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    EXPECT_FALSE(timer.Passed(Clock::now(), hours(1)));
  }
  struct sigaction after {};
  sigaction(SIGRTMIN, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace logsnip
