// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes through the key decoder and checks what it promises
// for any input:
// - it never crashes and every key has a code or a scan code, not both;
// - it gives no key that was not sent: byte 0 and each control byte reach
//   the program as exactly one key of their own wherever they stand, a
//   printable key needs its byte in the input (or an ESC, for the keypad),
//   a character above 127 needs a UTF-8 lead byte, and every Esc key and
//   scan key needs an ESC byte of its own;
// - bytes without ESC and without bytes above 127 give exactly their own
//   keys;
// - how the bytes are cut into reads does not change the keys, and after a
//   timeout nothing is pending.
//
// Input: byte 0 is the erase character, byte 1 seeds the read lengths, the
// rest are the typed bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"
#include "console/key_decoder.h"

namespace {

using logsnip::Key;

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kDelete = 0x7F;

void Check(bool condition) {
  if (!condition) std::abort();
}

void Append(std::vector<Key>& keys, const std::vector<Key>& more) {
  for (const Key& key : more) {
    Check((key.code == 0) != (key.scan == 0));
    keys.push_back(key);
  }
}

// Small deterministic generator for the read lengths.
class Lengths {
 public:
  explicit Lengths(std::uint8_t seed) : state_(seed * 2654435761u + 1u) {}
  std::uint32_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 16;
  }

 private:
  std::uint32_t state_;
};

// The erase character that the decoder uses, by its constructor's rule.
std::uint8_t EffectiveErase(std::uint8_t erase_char) {
  return erase_char != 0 && erase_char != kEscape && erase_char <= kDelete ? erase_char
                                                                           : kBackspace;
}

// Characters that the numeric keypad in application mode sends as ESC O
// and a letter.
bool IsKeypadChar(std::uint8_t code) {
  constexpr std::string_view kKeypad = "*+,-./0123456789=\t\r";
  return kKeypad.find(static_cast<char>(code)) != std::string_view::npos;
}

// Checks that `keys` could have come from `typed` (the bounds above).
void CheckKeysWereSent(std::string_view typed, std::uint8_t erase_char,
                       const std::vector<Key>& keys) {
  std::array<std::size_t, 256> bytes{};
  for (char c : typed) ++bytes[static_cast<std::uint8_t>(c)];
  std::array<std::size_t, 256> char_keys{};
  std::size_t scan_keys = 0;
  std::size_t ctrl2_keys = 0;
  std::size_t untypeable_keys = 0;
  for (const Key& key : keys) {
    if (key.code != 0) {
      ++char_keys[key.code];
    } else if (key.scan == logsnip::scan::kCtrl2) {
      ++ctrl2_keys;
    } else if (key.scan == logsnip::scan::kUntypeable) {
      ++untypeable_keys;  // a UTF-8 character, no sequence
    } else {
      ++scan_keys;
    }
  }
  Check(keys.size() <= typed.size());
  Check(ctrl2_keys == bytes[0]);

  const std::uint8_t erase = EffectiveErase(erase_char);
  const bool erase_always_taken = erase < 32 || erase == kDelete;
  std::size_t backspace_bytes = bytes[kBackspace];
  if (erase != kBackspace) backspace_bytes += bytes[erase];
  if (erase_always_taken) {
    Check(char_keys[kBackspace] == backspace_bytes);
  } else {
    Check(char_keys[kBackspace] >= bytes[kBackspace] && char_keys[kBackspace] <= backspace_bytes);
  }

  // Keys that only an ESC byte can start: Esc itself, the scan keys, and
  // keypad characters beyond the bytes typed.
  std::size_t escape_keys = char_keys[kEscape] + scan_keys;
  for (int code = 1; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (c == kEscape || c == kBackspace || c == erase) continue;
    const std::size_t sent = bytes[c];
    if (c < 32 || c == kDelete) {
      // Control bytes end any sequence and are keys of their own.
      if (IsKeypadChar(c)) {
        Check(char_keys[c] >= sent);
        escape_keys += char_keys[c] - sent;
      } else {
        Check(char_keys[c] == sent);
      }
    } else if (c < 128) {
      if (IsKeypadChar(c) && char_keys[c] > sent) {
        escape_keys += char_keys[c] - sent;
      } else {
        Check(char_keys[c] <= sent);
      }
    }
  }
  if (erase != kBackspace && char_keys[erase] > 0) {
    // The erase character is Backspace; only the keypad gives its code.
    Check(IsKeypadChar(erase));
    escape_keys += char_keys[erase];
  }
  Check(escape_keys <= bytes[kEscape]);

  std::size_t lead_bytes = 0;
  for (int b = 0xC2; b <= 0xF4; ++b) lead_bytes += bytes[static_cast<std::size_t>(b)];
  std::size_t high_keys = 0;
  for (int code = 128; code < 256; ++code) high_keys += char_keys[static_cast<std::size_t>(code)];
  Check(high_keys + untypeable_keys <= lead_bytes);
}

std::vector<Key> DecodeAtOnce(std::uint8_t erase_char, std::string_view typed) {
  logsnip::KeyDecoder decoder(erase_char);
  std::vector<Key> keys;
  Append(keys, decoder.Feed(typed));
  Append(keys, decoder.Timeout());
  Check(!decoder.pending());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t erase_char = data[0];
  const std::uint8_t seed = data[1];
  const std::string_view typed(reinterpret_cast<const char*>(data + 2), size - 2);

  // All at once.
  const std::vector<Key> whole_keys = DecodeAtOnce(erase_char, typed);
  CheckKeysWereSent(typed, erase_char, whole_keys);

  // In reads of 1 to 8 bytes, and byte by byte, with no pause between them:
  // the same keys.
  logsnip::KeyDecoder cut(erase_char);
  logsnip::KeyDecoder single(erase_char);
  std::vector<Key> cut_keys;
  std::vector<Key> single_keys;
  Lengths lengths(seed);
  for (std::size_t at = 0; at < typed.size();) {
    const std::size_t length = 1 + lengths.Next() % 8;
    Append(cut_keys, cut.Feed(typed.substr(at, length)));
    at += length;
  }
  for (std::size_t at = 0; at < typed.size(); ++at) {
    Append(single_keys, single.Feed(typed.substr(at, 1)));
  }
  Append(cut_keys, cut.Timeout());
  Append(single_keys, single.Timeout());
  Check(!cut.pending() && !single.pending());
  Check(cut_keys == whole_keys);
  Check(single_keys == whole_keys);

  // With a pause after some reads: other keys perhaps, but still only keys
  // that were sent.
  logsnip::KeyDecoder paused(erase_char);
  std::vector<Key> paused_keys;
  for (std::size_t at = 0; at < typed.size();) {
    const std::uint32_t draw = lengths.Next();
    const std::size_t length = 1 + draw % 5;
    Append(paused_keys, paused.Feed(typed.substr(at, length)));
    at += length;
    if ((draw & 0x100u) != 0) {
      Append(paused_keys, paused.Timeout());
      Check(!paused.pending());
    }
  }
  Append(paused_keys, paused.Timeout());
  Check(!paused.pending());
  CheckKeysWereSent(typed, erase_char, paused_keys);

  // Without ESC and bytes above 127 every byte is its own key.
  std::string plain;
  for (char c : typed) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte != kEscape && byte < 128) plain.push_back(c);
  }
  const std::vector<Key> plain_keys = DecodeAtOnce(erase_char, plain);
  Check(plain_keys.size() == plain.size());
  const std::uint8_t erase = EffectiveErase(erase_char);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(plain[i]);
    Key expected = logsnip::CharKey(byte);
    if (byte == 0) expected = logsnip::ScanKey(logsnip::scan::kCtrl2);
    if (byte == erase || byte == kBackspace) expected = logsnip::CharKey(kBackspace);
    Check(plain_keys[i] == expected);
  }
  return 0;
}
