// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_CONSOLE_KEY_H_
#define LOGSNIP_CONSOLE_KEY_H_

#include <cstdint>

namespace logsnip {

// One key from the keyboard. A key with a character gives its code (1 to 255)
// and scan 0; a key without one (cursor and function keys) gives code 0 and
// its scan code on the PC keyboard.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;

  friend bool operator==(const Key&, const Key&) = default;
};

// PC scan codes of the keys without a character code.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kCtrlF1 = 94;  // Ctrl-F1..Ctrl-F10 are 94..103
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlInsert = 146;
inline constexpr std::uint8_t kCtrlDelete = 147;
inline constexpr std::uint8_t kCtrl2 = 3;  // Ctrl-2 (Ctrl-@), which terminals send as byte 0
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift-F1..Shift-F10 are 84..93
inline constexpr std::uint8_t kAltF1 = 104;   // Alt-F1..Alt-F10 are 104..113
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kShiftF12 = 136;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;
inline constexpr std::uint8_t kAltHome = 151;
inline constexpr std::uint8_t kAltUp = 152;
inline constexpr std::uint8_t kAltPageUp = 153;
inline constexpr std::uint8_t kAltLeft = 155;
inline constexpr std::uint8_t kAltRight = 157;
inline constexpr std::uint8_t kAltEnd = 159;
inline constexpr std::uint8_t kAltDown = 160;
inline constexpr std::uint8_t kAltPageDown = 161;
inline constexpr std::uint8_t kAltInsert = 162;
inline constexpr std::uint8_t kAltDelete = 163;
// No PC key: a typed character that code page 437 has no byte for. It is
// refused like every key without a character code.
inline constexpr std::uint8_t kUntypeable = 255;
}  // namespace scan

inline constexpr Key CharKey(std::uint8_t code) {
  return Key{code, 0};
}
inline constexpr Key ScanKey(std::uint8_t scan_code) {
  return Key{0, scan_code};
}

// Character codes that keys give and that the screen's writing rules know.
namespace code {
inline constexpr std::uint8_t kCtrlC = 3;  // the break key
inline constexpr std::uint8_t kCtrlE = 5;
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kClear = 12;  // Ctrl-L; written, it clears the screen
inline constexpr std::uint8_t kEnter = 13;  // written, it is a carriage return
inline constexpr std::uint8_t kCtrlN = 14;
inline constexpr std::uint8_t kCtrlR = 18;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kCursorRight = 28;  // Ctrl-backslash
inline constexpr std::uint8_t kCursorLeft = 29;   // Ctrl-]
inline constexpr std::uint8_t kBlank = 32;        // the first code that is not a control code
inline constexpr std::uint8_t kDelete = 127;
}  // namespace code

inline constexpr Key kBreakKey = CharKey(code::kCtrlC);

}  // namespace logsnip

#endif  // LOGSNIP_CONSOLE_KEY_H_
