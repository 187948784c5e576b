// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_CONSOLE_KEY_DECODER_H_
#define LOGSNIP_CONSOLE_KEY_DECODER_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/key.h"

namespace logsnip {

// Turns the bytes that a terminal sends for typed keys into Keys. Pure: the
// caller feeds it what it read (as UTF-8) and calls Timeout() when nothing
// more came for the escape delay. ASCII gives its own code, except that the erase
// character and byte 8 give Backspace (8) and byte 0 gives Ctrl-2 (scan 3);
// UTF-8 gives its code page 437 byte (scan::kUntypeable when it has none,
// nothing for the pictures of control codes); the
// xterm, VT220 and Linux console sequences of cursor, editing and function
// keys (with Shift, Ctrl, Alt) give code 0 and the PC scan code. Unknown or
// malformed sequences are dropped whole; ESC before a byte other than "["
// or "O" is the Esc key, then that byte.
class KeyDecoder {
 public:
  // `erase_char` is the terminal's erase character (termios VERASE); it is
  // ignored when it is 0 (disabled), ESC or above 127.
  explicit KeyDecoder(std::uint8_t erase_char);

  // Decodes `bytes` after any bytes still pending from earlier calls and
  // returns the keys completed, in order. An incomplete sequence at the end
  // stays pending. Never fails: bytes that make no key are dropped.
  std::vector<Key> Feed(std::string_view bytes);

  // Nothing more arrived: a pending lone ESC gives the Esc key (27); an
  // incomplete sequence is dropped. Afterwards nothing is pending.
  std::vector<Key> Timeout();

  // True while bytes wait for more: a lone ESC or an incomplete sequence.
  bool pending() const { return state_ != State::kGround; }

 private:
  enum class State : std::uint8_t { kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8 };
  static constexpr int kMaxParameters = 4;

  void Take(std::uint8_t byte, std::vector<Key>& keys);
  void TakeGround(std::uint8_t byte, std::vector<Key>& keys);
  void TakeEscape(std::uint8_t byte, std::vector<Key>& keys);
  // Parameters and the final byte of ESC [ and ESC O sequences; false when
  // the byte cannot belong to the sequence (it is then taken afresh).
  bool TakeSequence(std::uint8_t byte, std::vector<Key>& keys);
  bool TakeUtf8(std::uint8_t byte, std::vector<Key>& keys);
  void StartSequence(State state);

  std::uint8_t erase_char_;
  State state_ = State::kGround;

  // The escape sequence being read: its numeric parameters (-1 when left
  // empty), whether anything followed the introducer, and whether it holds
  // something that no key sends (it is then dropped at its final byte).
  std::array<int, kMaxParameters> parameters_{};
  int parameter_count_ = 0;
  bool sequence_started_ = false;
  bool sequence_unusable_ = false;

  // The UTF-8 character being read.
  char32_t code_point_ = 0;
  char32_t code_point_minimum_ = 0;
  int continuation_bytes_left_ = 0;
};

}  // namespace logsnip

#endif  // LOGSNIP_CONSOLE_KEY_DECODER_H_
