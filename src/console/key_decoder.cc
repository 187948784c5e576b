// SPDX-License-Identifier: MIT
#include "console/key_decoder.h"

#include <optional>
#include <span>

#include "codepage/cp437.h"

namespace logsnip {

namespace {

constexpr int kParameterLimit = 9999;

// A key that escape sequences name, with its scan codes alone and with
// Shift, Ctrl and Alt held.
struct NamedKey {
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr NamedKey kUpKey{scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp};
constexpr NamedKey kDownKey{scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown};
constexpr NamedKey kRightKey{scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight};
constexpr NamedKey kLeftKey{scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft};
constexpr NamedKey kHomeKey{scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome};
constexpr NamedKey kEndKey{scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd};
constexpr NamedKey kInsertKey{scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert};
constexpr NamedKey kDeleteKey{scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete};
constexpr NamedKey kPageUpKey{scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp};
constexpr NamedKey kPageDownKey{scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown,
                                scan::kAltPageDown};

// F1 to F12.
constexpr NamedKey FunctionKey(int number) {
  if (number == 11) return {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11};
  if (number == 12) return {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12};
  const auto offset = static_cast<std::uint8_t>(number - 1);
  return {static_cast<std::uint8_t>(scan::kF1 + offset),
          static_cast<std::uint8_t>(scan::kShiftF1 + offset),
          static_cast<std::uint8_t>(scan::kCtrlF1 + offset),
          static_cast<std::uint8_t>(scan::kAltF1 + offset)};
}

enum class Modifier : std::uint8_t { kNone, kShift, kCtrl, kAlt };

// The xterm modifier parameter: 1 + (1 for Shift, 2 for Alt, 4 for Ctrl);
// empty means none. Alt wins over Ctrl, Ctrl over Shift. Meta and larger
// values name no PC key.
std::optional<Modifier> ModifierOf(int parameter) {
  if (parameter == -1) return Modifier::kNone;
  if (parameter < 1 || parameter > 8) return std::nullopt;
  const int bits = parameter - 1;
  if ((bits & 2) != 0) return Modifier::kAlt;
  if ((bits & 4) != 0) return Modifier::kCtrl;
  if ((bits & 1) != 0) return Modifier::kShift;
  return Modifier::kNone;
}

Key Press(const NamedKey& key, Modifier modifier) {
  switch (modifier) {
    case Modifier::kShift: return ScanKey(key.shift);
    case Modifier::kCtrl: return ScanKey(key.ctrl);
    case Modifier::kAlt: return ScanKey(key.alt);
    case Modifier::kNone: break;
  }
  return ScanKey(key.plain);
}

// Keys named by the final letter of ESC [ and ESC O sequences.
std::optional<NamedKey> LetterKey(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return kUpKey;
    case 'B': return kDownKey;
    case 'C': return kRightKey;
    case 'D': return kLeftKey;
    case 'H': return kHomeKey;
    case 'F': return kEndKey;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return FunctionKey(final_byte - 'P' + 1);
    default: return std::nullopt;
  }
}

// Keys named by the number of VT220 sequences ESC [ n ~ (and the rxvt
// forms with Ctrl, ending in ^ and @).
std::optional<NamedKey> NumberedKey(int number) {
  switch (number) {
    case 1:
    case 7: return kHomeKey;
    case 2: return kInsertKey;
    case 3: return kDeleteKey;
    case 4:
    case 8: return kEndKey;
    case 5: return kPageUpKey;
    case 6: return kPageDownKey;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return FunctionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return FunctionKey(number - 11);
    case 23:
    case 24: return FunctionKey(number - 12);
    default: return std::nullopt;
  }
}

// Cursor and F1-F4 keys by final letter: ESC [ A, ESC O A, ESC [ 1 ; 5 A,
// and the older ESC O 5 A with the modifier alone.
std::optional<Key> DecodeLetter(std::span<const int> parameters, std::uint8_t final_byte) {
  const std::optional<NamedKey> key = LetterKey(final_byte);
  if (!key) return std::nullopt;
  std::optional<Modifier> modifier;
  if (parameters.empty()) {
    modifier = Modifier::kNone;
  } else if (parameters.size() == 1) {
    modifier = ModifierOf(parameters[0]);
  } else if (parameters.size() == 2 && (parameters[0] == -1 || parameters[0] == 1)) {
    modifier = ModifierOf(parameters[1]);
  }
  if (!modifier) return std::nullopt;
  return Press(*key, *modifier);
}

std::optional<Key> DecodeCsi(std::span<const int> parameters, std::uint8_t final_byte) {
  if (final_byte == '~' || final_byte == '^' || final_byte == '@') {
    if (parameters.empty() || parameters.size() > 2) return std::nullopt;
    const std::optional<NamedKey> key = NumberedKey(parameters[0]);
    if (!key) return std::nullopt;
    if (final_byte != '~') {
      if (parameters.size() != 1) return std::nullopt;
      return Press(*key, Modifier::kCtrl);
    }
    const std::optional<Modifier> modifier =
        parameters.size() == 2 ? ModifierOf(parameters[1]) : Modifier::kNone;
    if (!modifier) return std::nullopt;
    return Press(*key, *modifier);
  }
  if (parameters.empty()) {
    if (final_byte == 'Z') return ScanKey(scan::kShiftTab);
    // rxvt's Shift with the cursor keys: Shift adds nothing to them.
    if (final_byte >= 'a' && final_byte <= 'd') {
      return DecodeLetter(parameters, static_cast<std::uint8_t>(final_byte - 'a' + 'A'));
    }
  }
  return DecodeLetter(parameters, final_byte);
}

std::optional<Key> DecodeSs3(std::span<const int> parameters, std::uint8_t final_byte) {
  if (parameters.empty()) {
    // rxvt's Ctrl with the cursor keys.
    if (final_byte >= 'a' && final_byte <= 'd') {
      const std::optional<NamedKey> key =
          LetterKey(static_cast<std::uint8_t>(final_byte - 'a' + 'A'));
      return Press(*key, Modifier::kCtrl);
    }
    // The numeric keypad in application mode.
    if (final_byte == 'M') return CharKey(code::kEnter);
    if (final_byte == 'I') return CharKey(code::kTab);
    if (final_byte == 'X') return CharKey('=');
    if (final_byte >= 'j' && final_byte <= 'y') {
      constexpr std::string_view kKeypad = "*+,-./0123456789";
      return CharKey(static_cast<std::uint8_t>(kKeypad[final_byte - 'j']));
    }
  }
  return DecodeLetter(parameters, final_byte);
}

bool IsFinalByte(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool IsContinuationByte(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

KeyDecoder::KeyDecoder(std::uint8_t erase_char)
    : erase_char_(erase_char != 0 && erase_char != code::kEscape && erase_char <= code::kDelete
                      ? erase_char
                      : code::kBackspace) {}

std::vector<Key> KeyDecoder::Feed(std::string_view bytes) {
  std::vector<Key> keys;
  for (char c : bytes) Take(static_cast<std::uint8_t>(c), keys);
  return keys;
}

std::vector<Key> KeyDecoder::Timeout() {
  std::vector<Key> keys;
  if (state_ == State::kEscape) keys.push_back(CharKey(code::kEscape));
  state_ = State::kGround;
  return keys;
}

void KeyDecoder::Take(std::uint8_t byte, std::vector<Key>& keys) {
  switch (state_) {
    case State::kGround: TakeGround(byte, keys); return;
    case State::kEscape: TakeEscape(byte, keys); return;
    case State::kCsi:
    case State::kCsiBracket:
    case State::kSs3:
      if (!TakeSequence(byte, keys)) TakeGround(byte, keys);
      return;
    case State::kUtf8:
      if (!TakeUtf8(byte, keys)) TakeGround(byte, keys);
      return;
  }
}

void KeyDecoder::TakeGround(std::uint8_t byte, std::vector<Key>& keys) {
  state_ = State::kGround;
  if (byte == code::kEscape) {
    state_ = State::kEscape;
  } else if (byte == erase_char_ || byte == code::kBackspace) {
    keys.push_back(CharKey(code::kBackspace));
  } else if (byte == 0) {
    keys.push_back(ScanKey(scan::kCtrl2));
  } else if (byte <= code::kDelete) {
    keys.push_back(CharKey(byte));
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = State::kUtf8;
    code_point_ = byte & 0x1Fu;
    code_point_minimum_ = 0x80;
    continuation_bytes_left_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state_ = State::kUtf8;
    code_point_ = byte & 0x0Fu;
    code_point_minimum_ = 0x800;
    continuation_bytes_left_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state_ = State::kUtf8;
    code_point_ = byte & 0x07u;
    code_point_minimum_ = 0x10000;
    continuation_bytes_left_ = 3;
  }
  // Other bytes above 127 begin no UTF-8 character: dropped.
}

void KeyDecoder::TakeEscape(std::uint8_t byte, std::vector<Key>& keys) {
  if (byte == '[') {
    StartSequence(State::kCsi);
  } else if (byte == 'O') {
    StartSequence(State::kSs3);
  } else {
    // No sequence goes on like this: the ESC was the Esc key, typed ahead of
    // this byte, which is a key of its own (a second ESC may begin a
    // sequence in turn). The program has no Alt keys for ESC and a character.
    keys.push_back(CharKey(code::kEscape));
    TakeGround(byte, keys);
  }
}

void KeyDecoder::StartSequence(State state) {
  state_ = state;
  parameters_.fill(-1);
  parameter_count_ = 0;
  sequence_started_ = false;
  sequence_unusable_ = false;
}

bool KeyDecoder::TakeSequence(std::uint8_t byte, std::vector<Key>& keys) {
  if (state_ == State::kCsiBracket) {
    // Linux console F1 to F5: ESC [ [ A to ESC [ [ E.
    if (!IsFinalByte(byte)) return false;
    state_ = State::kGround;
    if (byte >= 'A' && byte <= 'E') keys.push_back(ScanKey(FunctionKey(byte - 'A' + 1).plain));
    return true;
  }
  if (state_ == State::kCsi && !sequence_started_ && byte == '[') {
    state_ = State::kCsiBracket;
    return true;
  }
  sequence_started_ = true;
  if (byte >= '0' && byte <= '9') {
    if (parameter_count_ == 0) parameter_count_ = 1;
    int& parameter = parameters_[static_cast<std::size_t>(parameter_count_ - 1)];
    const int digit = byte - '0';
    parameter = parameter < 0 ? digit : parameter * 10 + digit;
    if (parameter > kParameterLimit) parameter = kParameterLimit;
    return true;
  }
  if (byte == ';') {
    if (parameter_count_ == 0) parameter_count_ = 1;
    if (parameter_count_ == kMaxParameters) {
      sequence_unusable_ = true;
    } else {
      ++parameter_count_;
    }
    return true;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    // Sub-parameters, private markers and intermediate bytes: no key sends them.
    sequence_unusable_ = true;
    return true;
  }
  if (!IsFinalByte(byte)) return false;
  const std::span<const int> parameters(parameters_.data(),
                                        static_cast<std::size_t>(parameter_count_));
  std::optional<Key> key;
  if (!sequence_unusable_) {
    key = state_ == State::kCsi ? DecodeCsi(parameters, byte) : DecodeSs3(parameters, byte);
  }
  if (key) keys.push_back(*key);
  state_ = State::kGround;
  return true;
}

bool KeyDecoder::TakeUtf8(std::uint8_t byte, std::vector<Key>& keys) {
  if (!IsContinuationByte(byte)) return false;
  code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
  if (--continuation_bytes_left_ > 0) return true;
  state_ = State::kGround;
  const bool valid = code_point_ >= code_point_minimum_ && code_point_ <= 0x10FFFF &&
                     !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
  if (!valid) return true;
  // Only the characters above 127 are typed this way; the symbols that the
  // display shows for control codes do not stand for those codes.
  const std::optional<std::uint8_t> byte_437 = Cp437FromCodePoint(code_point_);
  if (!byte_437) {
    keys.push_back(ScanKey(scan::kUntypeable));
  } else if (*byte_437 > code::kDelete) {
    keys.push_back(CharKey(*byte_437));
  }
  return true;
}

}  // namespace logsnip
