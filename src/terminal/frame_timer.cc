// SPDX-License-Identifier: MIT
#include "terminal/frame_timer.h"

#include <pthread.h>

#include <ctime>

namespace logsnip {

namespace {

volatile std::sig_atomic_t g_frame_timer_fired = 0;

extern "C" void OnFrameTimer(int /*signal_number*/) {
  g_frame_timer_fired = 1;
}

timespec TimespecOf(FrameTimer::Clock::duration since_epoch) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  timespec time{};
  time.tv_sec = static_cast<time_t>(seconds.count());
  time.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count());
  return time;
}

}  // namespace

FrameTimer::FrameTimer() : fired_(&g_frame_timer_fired) {
  // A signal held back by the mask the program was started with would
  // never come: then the clock it is.
  sigset_t held;
  if (pthread_sigmask(SIG_BLOCK, nullptr, &held) != 0 || sigismember(&held, SIGRTMIN) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnFrameTimer;
  sigemptyset(&action.sa_mask);
  // Unlike the terminal's own signals, this one ends no wait: a call it
  // interrupts goes on.
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGRTMIN, &action, &previous_) != 0) return;
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGRTMIN;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
    sigaction(SIGRTMIN, &previous_, nullptr);
    return;
  }
  g_frame_timer_fired = 0;
  available_ = true;
}

FrameTimer::~FrameTimer() {
  if (!available_) return;
  // Deleting the timer also takes back a signal of it still pending.
  timer_delete(timer_);
  sigaction(SIGRTMIN, &previous_, nullptr);
}

bool FrameTimer::Look(Clock::time_point since, Clock::duration interval) {
  armed_ = false;
  g_frame_timer_fired = 0;
  if (Clock::now() - since >= interval) return true;
  // Where the timer cannot be armed, the next look reads the clock again.
  armed_ = available_ && Arm(since + interval);
  return false;
}

void FrameTimer::Reset() {
  if (armed_) {
    const itimerspec disarm{};
    timer_settime(timer_, 0, &disarm, nullptr);
    armed_ = false;
  }
  g_frame_timer_fired = 0;
}

bool FrameTimer::Arm(Clock::time_point due) {
  // steady_clock is the monotonic clock: its time points are that clock's.
  itimerspec when{};
  when.it_value = TimespecOf(due.time_since_epoch());
  return timer_settime(timer_, TIMER_ABSTIME, &when, nullptr) == 0;
}

}  // namespace logsnip
