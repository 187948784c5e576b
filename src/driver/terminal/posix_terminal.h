// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_DRIVER_TERMINAL_POSIX_TERMINAL_H_
#define LOGSNIP_DRIVER_TERMINAL_POSIX_TERMINAL_H_

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "driver/console/key.h"
#include "driver/console/key_decoder.h"
#include "driver/console/screen.h"
#include "driver/console/terminal.h"
#include "driver/terminal/renderer.h"
#include "driver/terminal/terminal_signals.h"
#include "driver/terminal/vt_tone.h"

namespace logsnip {

// The Terminal of a POSIX terminal in raw mode (see TerminalGuard): frames
// from the Renderer written to `output_fd`, keys read from `input_fd`
// through the KeyDecoder, signals through TerminalSignals.
//
// Every frame goes out in one write call, repeated until all of it is
// written. A termination signal (SIGTERM, SIGHUP, SIGQUIT, ...) makes every call
// that draws, reads or waits throw TerminationRequested as soon as it is
// seen, also in the middle of a wait or a blocked write. A terminal that
// hangs up or fails a read or write is taken as SIGHUP: TerminationRequested
// with SIGHUP is thrown.
//
// One instance at a time: it owns the process's signal handlers.
class PosixTerminal final : public Terminal {
 public:
  // A lone ESC is the Esc key after this long with nothing more.
  static constexpr std::chrono::milliseconds kEscapeTimeout{50};
  // Show(kWhenDue) draws only when the last frame is at least this old.
  static constexpr std::chrono::milliseconds kFrameInterval{16};

  // Drives the terminal on `input_fd` and `output_fd`, which must already be
  // in raw mode; `erase_char` is its erase character from before raw mode
  // (TerminalGuard::erase_char()). Installs the signal handlers (the previous
  // ones come back on destruction) and reads the width once. Does not fail.
  explicit PosixTerminal(std::uint8_t erase_char, int input_fd = STDIN_FILENO,
                         int output_fd = STDOUT_FILENO);
  // Silences any tone and puts the previous signal handlers back.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // 80 when the terminal had at least 80 columns at the start (or does not
  // tell), else 40.
  int Width() const override { return width_; }
  // Draws the difference since the last frame: at once with kNow; with
  // kWhenDue only when kFrameInterval has passed since the last frame.
  // After SIGWINCH the next frame redraws everything.
  void Show(const Screen& screen, Refresh refresh) override;
  // The next decoded key, or nullopt; never blocks. A lone ESC becomes the
  // Esc key once kEscapeTimeout has passed since it arrived. Makes no
  // system call unless SIGIO has told of new input since the last look
  // (or the input cannot be watched), so a key is seen at the first poll
  // after it arrived.
  std::optional<Key> PollKey() override;
  // Blocks until a key (returned) or a break request (nullopt; the request
  // stays pending). On SIGWINCH while waiting the last frame is drawn again.
  std::optional<Key> WaitKey() override;
  // True, and the request cleared, when SIGINT arrived since the last take.
  bool TakeBreakRequest() override;
  // The 800 Hz tone for about 0.22 s on a Linux virtual console, else BEL.
  void Bell() override;
  // 1000 Hz then 500 Hz for 55 ms each on a virtual console (the second part
  // starts at the next call after the first has ended), else BEL.
  void ErrorTone() override;
  // Sleeps `duration`; typed keys stay unread. The frame must have been
  // shown before (the Console does).
  void Pause(std::chrono::milliseconds duration) override;

 private:
  using Clock = std::chrono::steady_clock;

  void ThrowIfTerminating() const;
  // One wait in ppoll, with the signals held back between the flag checks
  // and the wait, until input (when `watch_input`; a pending break request
  // then ends it at once), a signal, or `deadline`. After SIGWINCH it draws
  // the last frame again instead of waiting.
  void WaitOnce(bool watch_input, std::optional<Clock::time_point> deadline);
  // Waits until `output_fd_` takes more bytes (after EAGAIN).
  void WaitWritable();
  bool InputReady() const;
  // Reads the bytes that have arrived into the key queue, looking at the
  // input only when `may_have_arrived` (no system call otherwise); when
  // none have, a lone ESC past kEscapeTimeout becomes the Esc key. Never
  // blocks.
  void ReadArrived(bool may_have_arrived);
  void ReadInput();
  void StartDueTone(Clock::time_point now);
  std::optional<Clock::time_point> Earliest(std::optional<Clock::time_point> deadline) const;
  void WriteAll(std::string_view bytes);
  std::optional<Key> TakeQueued();

  int input_fd_;
  int output_fd_;
  int width_;
  VtTone tone_;
  TerminalSignals signals_;
  KeyDecoder decoder_;
  Renderer renderer_;
  std::deque<Key> keys_;              // decoded, not yet taken
  bool more_input_ = false;           // bytes may be left that no SIGIO announces
  Clock::time_point escape_since_{};  // last input while decoder_.pending()
  std::optional<Clock::time_point> last_frame_;
  std::optional<Clock::time_point> second_tone_due_;  // the error tone's 500 Hz part
};

}  // namespace logsnip

#endif  // LOGSNIP_DRIVER_TERMINAL_POSIX_TERMINAL_H_
