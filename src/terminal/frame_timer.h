// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TERMINAL_FRAME_TIMER_H_
#define LOGSNIP_TERMINAL_FRAME_TIMER_H_

#include <chrono>
#include <csignal>

namespace logsnip {

// Tells whether a stretch of time has passed since a moment, for the
// coalesced frames of a job that polls at every record, without reading the
// clock at every look: the first look that finds the time not yet up reads
// the clock once and arms a one-shot timer on the monotonic clock for the
// moment it is up; its signal (a real-time one, SIGRTMIN, whose handler
// only sets a flag and restarts an interrupted system call) makes a later
// look read the clock again. Until then a look reads a flag and nothing
// else. The answer is the clock's all the same: the clock decides every
// "passed", and a timer never fires early, so the only difference is that
// "passed" can come a signal's delivery later.
//
// Where no timer can be made, or the signal is held back by the signal
// mask, every look reads the clock. One instance at a time: it owns the
// handler of its signal, and puts the previous one back when destroyed.
class FrameTimer {
 public:
  using Clock = std::chrono::steady_clock;

  FrameTimer();
  ~FrameTimer();
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;

  // Whether `interval` has passed since `since` (now - since >= interval).
  // Does not fail.
  bool Passed(Clock::time_point since, Clock::duration interval) {
    return !(armed_ && *fired_ == 0) && Look(since, interval);
  }
  // Forgets the moment being waited for, disarming the timer if it runs: a
  // frame was drawn, and the next look counts from it.
  void Reset();

 private:
  // Passed, once the timer has fired or when it does not run.
  bool Look(Clock::time_point since, Clock::duration interval);
  // Arms the timer for `due` (absolute, on the monotonic clock).
  bool Arm(Clock::time_point due);

  // The flag that the timer's signal sets: the moment waited for may have come.
  const volatile std::sig_atomic_t* fired_;
  bool available_ = false;  // the timer and the handler are in
  bool armed_ = false;      // the timer runs and has not yet fired
  timer_t timer_{};
  struct sigaction previous_ {};
};

}  // namespace logsnip

#endif  // LOGSNIP_TERMINAL_FRAME_TIMER_H_
