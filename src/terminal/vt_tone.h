// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TERMINAL_VT_TONE_H_
#define LOGSNIP_TERMINAL_VT_TONE_H_

#include <chrono>

namespace logsnip {

// The tone generator of a Linux virtual console (ioctl KDMKTONE). On any
// other terminal it is unavailable and the caller rings the bell instead.
class VtTone {
 public:
  // Probes `fd`: the tone is available only when it is a virtual console.
  explicit VtTone(int fd);

  // The descriptor whose tone can be stopped, or -1 when unavailable.
  int fd() const { return available_ ? fd_ : -1; }

  // Starts a tone of `hertz` lasting `duration` and returns at once; a new
  // tone replaces a sounding one. False when there is no tone generator or
  // the console refused (the caller then rings the bell).
  bool Start(int hertz, std::chrono::milliseconds duration);

  // Silences a sounding tone; nothing when unavailable.
  void Stop();

 private:
  int fd_;
  bool available_;
};

}  // namespace logsnip

#endif  // LOGSNIP_TERMINAL_VT_TONE_H_
