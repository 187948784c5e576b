// SPDX-License-Identifier: MIT
#include "terminal/posix_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <utility>

#include "errors/run_end.h"

namespace logsnip {

namespace {

using std::chrono::milliseconds;

constexpr int kNarrowWidth = 40;
constexpr std::string_view kBellByte = "\a";
constexpr int kBellHertz = 800;
constexpr milliseconds kBellLength{220};  // 4 ticks of the 18.2 Hz clock
constexpr int kErrorToneHighHertz = 1000;
constexpr int kErrorToneLowHertz = 500;
constexpr milliseconds kErrorTonePartLength{55};

// EscapeDelay compares the count with this after each digit, which also bounds the arithmetic: the
// largest value reached is 10000 * 10 + 9 = 100009, so a long string of digits cannot overflow.
constexpr long kMostEscapeDelayMs = 10000;
// From the background the process stops until it is brought to the
// foreground; this many stops at most, should nobody ever bring it.
constexpr int kMostBackgroundStops = 100;

// Takes a width of 0 or a failed ioctl as unknown and falls back to kMaxColumns. A window of 79
// columns gives 40, and so does one of 30, whose missing columns the renderer cuts off.
int WidthOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_col < kMaxColumns) {
    return kNarrowWidth;
  }
  return kMaxColumns;
}

// The time from now to `deadline` for ppoll (zero once it has passed), or
// nullptr to wait without limit.
const timespec* TimeLeft(std::optional<std::chrono::steady_clock::time_point> deadline,
                         timespec& storage) {
  if (!deadline) return nullptr;
  // Clamped at zero because ppoll rejects a negative time with EINVAL, which WaitOnce would take
  // for a lost terminal.
  const auto left =
      std::max(std::chrono::nanoseconds::zero(), *deadline - std::chrono::steady_clock::now());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  storage.tv_sec = static_cast<time_t>(seconds.count());
  // The part below a second, as ppoll wants fewer than 1000000000 nanoseconds here: 1.5 s becomes
  // 1 and 500000000.
  storage.tv_nsec = static_cast<long>((left - seconds).count());
  return &storage;
}

}  // namespace

// Builds the number digit by digit: "250" goes 2, 25, 250. A sign, a space or a unit ("5ms") makes
// the whole text invalid, while "0" is valid and gives no delay at all.
std::chrono::milliseconds PosixTerminal::EscapeDelay(const char* text) {
  if (text == nullptr || *text == '\0') return kDefaultEscapeDelay;
  long count = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return kDefaultEscapeDelay;
    count = count * 10 + (*c - '0');
    if (count > kMostEscapeDelayMs) return kDefaultEscapeDelay;
  }
  return milliseconds(count);
}

// Members are built in the order the class declares them, and this list relies on it: codec_ must
// exist before renderer_ asks it for the glyphs, and tone_ before signals_ takes its descriptor.
PosixTerminal::PosixTerminal(std::uint8_t erase_char, int input_fd, int output_fd,
                             PosixTerminalOptions options)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      width_(WidthOf(output_fd)),
      escape_delay_(options.escape_delay),
      guard_(options.guard),
      codec_(std::move(options.codec)),
      tone_(output_fd),
      signals_(tone_.fd(), options.watch_input ? input_fd : -1, options.guard != nullptr),
      decoder_(erase_char),
      renderer_(std::move(options.sequences), codec_.Glyphs()) {
  ReadWindow();
}

// The members, signals_ among them, are destroyed after this body, so the last bytes go out with
// the handlers still in place. WriteLast is used because WriteAll can throw, which would end the
// process inside a destructor. Without a frame drawn there is no screen to move below.
PosixTerminal::~PosixTerminal() {
  tone_.Stop();
  std::string bytes = renderer_.Leave();
  if (run_ended_ && last_frame_) bytes += BelowScreen();
  WriteLast(bytes);
}

void PosixTerminal::ReadWindow() {
  winsize size{};
  // A size of zero means unknown; the renderer then draws the whole screen without clipping.
  if (ioctl(output_fd_, TIOCGWINSZ, &size) != 0) size = winsize{};
  window_rows_ = size.ws_row;
  renderer_.SetWindow(size.ws_row, size.ws_col);
}

bool PosixTerminal::InForeground() const {
  return tcgetpgrp(input_fd_) == getpgrp();
}

// A suspend request goes first: Suspend ends in Resume, which also takes the continued flag, so
// one stop and continue leads to one repaint.
void PosixTerminal::FollowJobControl() {
  if (guard_ == nullptr) return;
  if (signals_.TakeSuspendRequest()) {
    Suspend();
  } else if (signals_.TakeContinued()) {
    Resume();
  }
}

void PosixTerminal::Suspend() {
  // The cursor as the shell had it, below the screen, on a fresh line.
  WriteAll(renderer_.Leave() + BelowScreen());
  tone_.Stop();
  // Comes after the write above, so the closing sequences go out while raw mode still holds, and
  // before the stop, so the shell finds its own settings.
  guard_->Release();
  signals_.StopProcess(SIGTSTP);
  Resume();
}

std::string PosixTerminal::BelowScreen() const {
  // In a window of 10 rows this is row 10, where the line feed scrolls; in one taller than the
  // screen the line feed steps to the row beneath it.
  const int rows = window_rows_ > 0 ? std::min(window_rows_, kScreenRows) : kScreenRows;
  return renderer_.sequences().CursorAddress(rows, 1) + "\r\n";
}

void PosixTerminal::Resume() {
  for (int stops = 0; stops < kMostBackgroundStops && !InForeground(); ++stops) {
    signals_.StopProcess(SIGTTOU);
  }
  // Clears the flag left by the SIGCONT that ended a stop; otherwise the next FollowJobControl
  // would resume and repaint again.
  signals_.TakeContinued();
  guard_->Retake();
  ReadWindow();
  WriteAll(renderer_.Repaint());
}

// A waiting second tone or an unfinished sequence counts as something arrived even before its time
// is up, because the code that checks their clocks lies behind this test.
bool PosixTerminal::NothingArrived() const {
  return keys_.empty() && !more_input_ && !decoder_.pending() && !second_tone_due_ &&
         signals_.Quiet();
}

bool PosixTerminal::FrameNotDue() {
  return last_frame_ && !frame_timer_.Passed(*last_frame_, kFrameInterval);
}

std::optional<Key> PosixTerminal::ShowAndPollKey(const Screen& screen) {
  // Between two frames of a running job: no frame to draw, nothing to take.
  if (NothingArrived() && FrameNotDue()) return std::nullopt;
  return ShowAndPollKeyInFull(screen);
}

std::optional<Key> PosixTerminal::ShowAndPollKeyInFull(const Screen& screen) {
  return Terminal::ShowAndPollKey(screen);
}

void PosixTerminal::Show(const Screen& screen, Refresh refresh) {
  // Between two frames of a running job nothing is pending: the checks
  // below would all find nothing, so they are left out.
  if (refresh == Refresh::kWhenDue && !second_tone_due_ && signals_.Quiet() && FrameNotDue()) {
    return;
  }
  ThrowIfTerminating();
  FollowJobControl();
  StartDueTone();
  if (signals_.TakeResize()) {
    ReadWindow();
    renderer_.Invalidate();
  }
  // A resize does not hurry the frame: the renderer stays invalidated until the next one is due,
  // which then redraws everything.
  if (refresh == Refresh::kWhenDue && FrameNotDue()) return;
  last_frame_ = Clock::now();
  frame_timer_.Reset();
  WriteAll(renderer_.Frame(screen));
}

std::optional<Key> PosixTerminal::PollKey() {
  if (NothingArrived()) return std::nullopt;
  ThrowIfTerminating();
  FollowJobControl();
  StartDueTone();
  // When more_input_ was set, the signal's flag is not taken, so a later poll still looks at the
  // input. With keys still queued nothing is read, and the bytes wait in the terminal.
  if (keys_.empty()) ReadArrived(std::exchange(more_input_, false) || signals_.TakeInputArrived());
  return TakeQueued();
}

std::optional<Key> PosixTerminal::WaitKey() {
  for (;;) {
    ThrowIfTerminating();
    FollowJobControl();
    StartDueTone();
    // Tested before the queue, so a break request wins over keys already decoded.
    if (signals_.break_requested()) return std::nullopt;
    if (std::optional<Key> key = TakeQueued()) return key;
    WaitOnce(true, Earliest(std::nullopt));
    // The wait itself tells whether bytes are there: look at the input.
    signals_.TakeInputArrived();
    more_input_ = false;
    // The wait may have ended by a signal or a deadline with no bytes there; ReadArrived checks
    // first, and turns an overdue lone ESC into a key.
    ReadArrived(true);
  }
}

bool PosixTerminal::TakeBreakRequest() {
  return signals_.TakeBreakRequest();
}

void PosixTerminal::Bell() {
  ThrowIfTerminating();
  // Drops the rest of an earlier error tone, which would otherwise cut into this one.
  second_tone_due_.reset();
  if (tone_.Start(kBellHertz, kBellLength)) return;
  WriteAll(kBellByte);
}

void PosixTerminal::ErrorTone() {
  ThrowIfTerminating();
  second_tone_due_.reset();
  if (tone_.Start(kErrorToneHighHertz, kErrorTonePartLength)) {
    second_tone_due_ = Clock::now() + kErrorTonePartLength;
    return;
  }
  WriteAll(kBellByte);
}

void PosixTerminal::Pause(std::chrono::milliseconds duration) {
  // Fixed once, so waits cut short by signals or a due tone do not lengthen the pause: after
  // waking at 55 ms, a pause of 500 ms has 445 ms left.
  const Clock::time_point deadline = Clock::now() + duration;
  for (;;) {
    ThrowIfTerminating();
    FollowJobControl();
    StartDueTone();
    if (Clock::now() >= deadline) return;
    WaitOnce(false, Earliest(deadline));
  }
}

void PosixTerminal::ThrowIfTerminating() {
  if (const int signal_number = signals_.termination_signal(); signal_number != 0) {
    EndRun(signal_number);
  }
}

void PosixTerminal::EndRun(int signal_number) {
  // Set before the throw, as the destructor reads it to decide where to leave the cursor.
  run_ended_ = true;
  throw TerminationRequested{signal_number};
}

// A signal that comes after the flag checks stays pending until ppoll swaps in the previous mask,
// and then interrupts the wait. Without the hold it could slip in between, and the wait would
// sleep on.
void PosixTerminal::WaitOnce(bool watch_input, std::optional<Clock::time_point> deadline) {
  bool resized = false;
  {
    const TerminalSignals::Hold hold;
    ThrowIfTerminating();
    resized = signals_.TakeResize();
    // These flags are only looked at here; the caller's next FollowJobControl takes them.
    const bool job_control_due =
        guard_ != nullptr && (signals_.suspend_requested() || signals_.continued());
    if (!resized && !job_control_due && !(watch_input && signals_.break_requested())) {
      pollfd input{input_fd_, POLLIN, 0};
      timespec storage{};
      const int ready =
          ppoll(&input, watch_input ? 1 : 0, TimeLeft(deadline, storage), hold.previous_mask());
      if (ready < 0 && errno != EINTR) EndRun(SIGHUP);
    }
  }
  // Done outside the block above, so the hold is released before a write that may take long.
  if (resized) {
    ReadWindow();
    WriteAll(renderer_.Repaint());
  }
}

void PosixTerminal::WaitWritable() {
  const TerminalSignals::Hold hold;
  ThrowIfTerminating();
  pollfd output{output_fd_, POLLOUT, 0};
  if (ppoll(&output, 1, nullptr, hold.previous_mask()) < 0 && errno != EINTR) EndRun(SIGHUP);
}

bool PosixTerminal::InputReady() const {
  pollfd input{input_fd_, POLLIN, 0};
  // Also true for a hangup or an error on the descriptor; the read that follows then tells which
  // and ends the run.
  return poll(&input, 1, 0) > 0;
}

// Bytes go before the timeout: if ESC came 150 ms ago and "[A" is waiting now, the sequence is
// completed rather than split into an Esc key and two characters.
void PosixTerminal::ReadArrived(bool may_have_arrived) {
  if (may_have_arrived && InputReady()) {
    ReadInput();
  } else if (decoder_.pending() && Clock::now() - escape_since_ >= escape_delay_) {
    for (const Key& key : decoder_.Timeout()) keys_.push_back(key);
  }
}

void PosixTerminal::ReadInput() {
  std::array<char, 256> buffer{};
  const ssize_t count = read(input_fd_, buffer.data(), buffer.size());
  if (count > 0) {
    // A full buffer may have left bytes behind that no new SIGIO announces.
    more_input_ = static_cast<std::size_t>(count) == buffer.size();
    const std::string text =
        codec_.Decode(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    for (const Key& key : decoder_.Feed(text)) keys_.push_back(key);
    // Restarted at each read that leaves a sequence open, so the delay counts from its latest
    // bytes, not its first.
    if (decoder_.pending()) escape_since_ = Clock::now();
    return;
  }
  if (count < 0 && errno == EINTR) {
    more_input_ = true;  // the bytes are still there: look again next time
    return;
  }
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  EndRun(SIGHUP);  // end of input or a read error: the terminal is gone
}

void PosixTerminal::StartDueTone() {
  // The clock is read only while a second part waits: a poll reads none.
  if (!second_tone_due_ || Clock::now() < *second_tone_due_) return;
  second_tone_due_.reset();
  // A pending break request drops the second part for good, since its due time is already cleared.
  if (!signals_.break_requested()) tone_.Start(kErrorToneLowHertz, kErrorTonePartLength);
}

// With an ESC due at 100 ms, a tone at 55 ms and no deadline, the result is 55 ms. An empty result
// makes the wait unlimited.
std::optional<PosixTerminal::Clock::time_point> PosixTerminal::Earliest(
    std::optional<Clock::time_point> deadline) const {
  auto earlier = [&deadline](Clock::time_point candidate) {
    if (!deadline || candidate < *deadline) deadline = candidate;
  };
  if (decoder_.pending()) earlier(escape_since_ + escape_delay_);
  if (second_tone_due_) earlier(*second_tone_due_);
  return deadline;
}

void PosixTerminal::WriteAll(std::string_view bytes) {
  try {
    while (!bytes.empty()) {
      const ssize_t written = write(output_fd_, bytes.data(), bytes.size());
      if (written > 0) {
        // A write may take a part: of 3000 bytes with 1000 taken, the next round sends the other
        // 2000.
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written == 0) {
        WaitWritable();  // nothing taken and no error: wait until it takes more
      } else if (errno == EINTR) {
        // Other signals just lead to another try; their flags are followed at a later call.
        ThrowIfTerminating();
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitWritable();
      } else {
        EndRun(SIGHUP);
      }
    }
  } catch (const TerminationRequested&) {
    // Left with bytes unwritten: the terminal shows a part of them at most.
    renderer_.WriteFailed();
    throw;
  }
}

// Does not look at termination signals, so one that has already ended the run cannot cut off the
// bytes that restore the cursor.
void PosixTerminal::WriteLast(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(output_fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // A result of 0 is tested first because errno says nothing then.
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return;  // the terminal is gone
    // Full: wait until it takes more (a failure shows at the next write).
    pollfd output{output_fd_, POLLOUT, 0};
    poll(&output, 1, -1);
  }
}

std::optional<Key> PosixTerminal::TakeQueued() {
  if (keys_.empty()) return std::nullopt;
  // Copied before the pop, which destroys the element that front refers to.
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace logsnip
