// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TERMINAL_POSIX_TERMINAL_H_
#define LOGSNIP_TERMINAL_POSIX_TERMINAL_H_

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "console/key.h"
#include "console/key_decoder.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "terminal/control_sequences.h"
#include "terminal/frame_timer.h"
#include "terminal/locale_codec.h"
#include "terminal/renderer.h"
#include "terminal/terminal_guard.h"
#include "terminal/terminal_signals.h"
#include "terminal/vt_tone.h"

namespace logsnip {

// A lone ESC is the Esc key after this long with nothing more, unless
// ESCDELAY says otherwise (PosixTerminal::EscapeDelay).
inline constexpr std::chrono::milliseconds kDefaultEscapeDelay{100};

// How a PosixTerminal talks to its terminal.
struct PosixTerminalOptions {
  // The terminal's control sequences (ReadControlSequences).
  ControlSequences sequences;
  // The locale's character set for typed text and the screen's glyphs.
  LocaleCodec codec{};
  // A lone ESC is the Esc key after this long with nothing more.
  std::chrono::milliseconds escape_delay{kDefaultEscapeDelay};
  // Whether the input may be switched to O_ASYNC: only a file description
  // of the program's own, which nothing else shares.
  bool watch_input = true;
  // The raw mode of the terminal, for job control: SIGTSTP gives the
  // terminal back and stops the process, SIGCONT takes it again. nullptr:
  // no job control (SIGTSTP and SIGCONT keep their actions).
  TerminalGuard* guard = nullptr;
};

// The Terminal of a POSIX terminal in raw mode (see TerminalGuard): frames
// from the Renderer written to `output_fd`, keys read from `input_fd`
// through the KeyDecoder, signals through TerminalSignals.
//
// With job control, a suspend request (SIGTSTP: the suspend key, kill or
// the shell) is followed at the next call: the size notice of a small
// window erased, the cursor shown and its style put back (Renderer::Leave), the cursor moved below
// the screen, the terminal's settings put back, then the process stops. When it is continued (in
// the foreground; from the background it stops again until it is brought there), raw mode comes
// back, the window's size is read afresh and the whole screen is repainted. A SIGCONT alone does
// the same. Keys typed before the suspension stay queued.
//
// Every frame goes out in one write call, repeated until all of it is
// written. Between frames, a Show(kWhenDue) reads no clock (FrameTimer).
// A termination signal (SIGTERM, SIGHUP, SIGQUIT, ...) makes every call
// that draws, reads or waits throw TerminationRequested as soon as it is
// seen, also in the middle of a wait or a blocked write. A terminal that
// hangs up or fails a read or write is taken as SIGHUP: TerminationRequested
// with SIGHUP is thrown. A write that fails or is cut short leaves the
// renderer knowing nothing of what the terminal shows (Renderer::WriteFailed),
// so the end still shows the cursor. A run ended so leaves the cursor below
// the screen on a fresh line, as a suspension does, so that what the shell
// writes next does not land inside the last screen.
//
// One instance at a time: it owns the process's signal handlers.
class PosixTerminal final : public Terminal {
 public:
  // Show(kWhenDue) draws only when the last frame is at least this old.
  static constexpr std::chrono::milliseconds kFrameInterval{16};

  // The escape delay that the ESCDELAY text `text` (milliseconds, as
  // curses programs read it) asks for: kDefaultEscapeDelay when `text` is
  // nullptr or not a whole number from 0 to 10000.
  static std::chrono::milliseconds EscapeDelay(const char* text);

  // Drives the terminal on `input_fd` and `output_fd`, which must already be
  // in raw mode; `erase_char` is its erase character from before raw mode
  // (TerminalGuard::erase_char()). Installs the signal handlers (the previous
  // ones come back on destruction), reads the width once and the window's
  // size. Does not fail.
  PosixTerminal(std::uint8_t erase_char, int input_fd, int output_fd, PosixTerminalOptions options);
  // Silences any tone, erases the size notice of a small window and gives
  // the cursor back as the renderer found it (Renderer::Leave), below the
  // screen when a TerminationRequested was thrown, and puts the previous signal handlers back. The
  // bytes are written through interruptions and a full output; a failure is ignored (nothing more
  // can be done).
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // 80 when the terminal had at least 80 columns at the start (or does not
  // tell), else 40.
  int Width() const override { return width_; }
  // Draws the difference since the last frame: at once with kNow; with
  // kWhenDue only when kFrameInterval has passed since the last frame.
  // After SIGWINCH the window's size is read again and the next frame
  // redraws everything (only what fits in a window that is too small).
  void Show(const Screen& screen, Refresh refresh) override;
  // The next decoded key, or nullopt; never blocks. A lone ESC becomes the
  // Esc key once the escape delay has passed since it arrived. Makes no
  // system call unless SIGIO has told of new input since the last look
  // (or the input cannot be watched), so a key is seen at the first poll
  // after it arrived.
  std::optional<Key> PollKey() override;
  // Blocks until a key (returned) or a break request (nullopt; the request
  // stays pending). On SIGWINCH while waiting the last frame is drawn again.
  std::optional<Key> WaitKey() override;
  // Show(kWhenDue), a break request, PollKey: at once, with no look at the
  // clock, while no frame is due and no byte or signal has come.
  std::optional<Key> ShowAndPollKey(const Screen& screen) override;
  // A key that has arrived, as PollKey.
  std::optional<Key> TakeTypedAhead() override { return PollKey(); }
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

  // Nothing has come that a poll takes: no key, byte, signal or tone due.
  bool NothingArrived() const;
  // Whether Show(kWhenDue) draws nothing now.
  bool FrameNotDue();
  // ShowAndPollKey when a frame is due or something has come, out of line
  // so that the look at every record needs no stack frame.
  [[gnu::noinline]] std::optional<Key> ShowAndPollKeyInFull(const Screen& screen);
  void ThrowIfTerminating();
  // Ends the run as on `signal_number` (throws TerminationRequested).
  [[noreturn]] void EndRun(int signal_number);
  // Follows a suspend request or a SIGCONT that has come (see above).
  void FollowJobControl();
  void Suspend();
  // Where the shell gets the cursor back: column 1 of a fresh line below
  // the screen (or the window's last row when that is shorter).
  std::string BelowScreen() const;
  void Resume();
  bool InForeground() const;
  // Reads the window's size into the renderer (0 x 0 when not told).
  void ReadWindow();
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
  // none have, a lone ESC past the escape delay becomes the Esc key. Never
  // blocks.
  void ReadArrived(bool may_have_arrived);
  void ReadInput();
  // Starts the error tone's second part once it is due.
  void StartDueTone();
  std::optional<Clock::time_point> Earliest(std::optional<Clock::time_point> deadline) const;
  void WriteAll(std::string_view bytes);
  // The last bytes of the run: written whole unless the terminal fails.
  void WriteLast(std::string_view bytes);
  std::optional<Key> TakeQueued();

  int input_fd_;
  int output_fd_;
  int width_;
  int window_rows_ = 0;
  std::chrono::milliseconds escape_delay_;
  TerminalGuard* guard_;
  LocaleCodec codec_;
  VtTone tone_;
  TerminalSignals signals_;
  KeyDecoder decoder_;
  Renderer renderer_;
  std::deque<Key> keys_;              // decoded, not yet taken
  bool more_input_ = false;           // bytes may be left that no SIGIO announces
  bool run_ended_ = false;            // a TerminationRequested was thrown
  Clock::time_point escape_since_{};  // last input while decoder_.pending()
  std::optional<Clock::time_point> last_frame_;
  FrameTimer frame_timer_;  // whether kFrameInterval has passed since last_frame_
  std::optional<Clock::time_point> second_tone_due_;  // the error tone's 500 Hz part
};

}  // namespace logsnip

#endif  // LOGSNIP_TERMINAL_POSIX_TERMINAL_H_
