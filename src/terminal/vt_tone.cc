// SPDX-License-Identifier: MIT
#include "terminal/vt_tone.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

namespace logsnip {

namespace {

// The programmable interval timer's input clock, in hertz: the tone's
// period is given as a count of its ticks.
constexpr long kTimerClockHertz = 1193182;

bool IsVirtualConsole(int fd) {
  char keyboard_type = 0;
  return ioctl(fd, KDGKBTYPE, &keyboard_type) == 0;
}

}  // namespace

VtTone::VtTone(int fd) : fd_(fd), available_(IsVirtualConsole(fd)) {}

bool VtTone::Start(int hertz, std::chrono::milliseconds duration) {
  if (!available_ || hertz <= 0) return false;
  // The low 16 bits hold the period in timer ticks, the high 16 bits the
  // duration in milliseconds.
  const unsigned long period = static_cast<unsigned long>(kTimerClockHertz / hertz) & 0xFFFFu;
  const unsigned long length = static_cast<unsigned long>(duration.count()) & 0xFFFFu;
  return ioctl(fd_, KDMKTONE, (length << 16) | period) == 0;
}

void VtTone::Stop() {
  if (available_) ioctl(fd_, KDMKTONE, 0UL);
}

}  // namespace logsnip
