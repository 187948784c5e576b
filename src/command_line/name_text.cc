// SPDX-License-Identifier: MIT
#include "command_line/name_text.h"

#include <cstdint>

#include "codepage/cp437.h"
#include "errors/error_number.h"
#include "log/drives.h"

namespace logsnip {
namespace {

// The code point that starts `text` in UTF-8 and its length in bytes, or
// nothing for bytes that are no UTF-8 (overlong forms and surrogates too).
std::optional<std::pair<char32_t, std::size_t>> NextCodePoint(std::string_view text) {
  // Reads the first byte unchecked, so `text` must not be empty; both callers loop only while text
  // is left.
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return std::pair{char32_t{lead}, std::size_t{1}};
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t least = 0;
  // The high bits of the lead byte give the length, its low bits the top of the code point.
  // `least` is the smallest code point that needs this length. C3 A9 gives 3, then 3 * 64 + 0x29 =
  // 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
    least = 0x10000;
  } else {
    // A continuation byte without a lead, or a byte from F8 up, starts no sequence.
    return std::nullopt;
  }
  // Checked before the loop, which would otherwise read past the end of a sequence cut short.
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  // C0 AF would decode to 0x2F, which one byte can hold, so it falls below `least` and is refused.
  if (code_point < least || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair{code_point, length};
}

}  // namespace

std::optional<std::string> NameInCodePage(std::string_view utf8, std::string* lacking) {
  std::string text;
  while (!utf8.empty()) {
    const std::optional<std::pair<char32_t, std::size_t>> next = NextCodePoint(utf8);
    if (!next) {
      lacking->clear();
      return std::nullopt;
    }
    const auto [code_point, length] = *next;
    // Refused before the code page is asked, so the outcome does not depend on whether the table
    // has an entry for it.
    if (code_point < 0x20 || code_point == 0x7F) {
      *lacking = utf8.substr(0, length);
      return std::nullopt;
    }
    const std::optional<std::uint8_t> byte = Cp437FromCodePoint(code_point);
    if (!byte) {
      *lacking = utf8.substr(0, length);
      return std::nullopt;
    }
    text += static_cast<char>(*byte);
    utf8.remove_prefix(length);
  }
  return text;
}

std::string ShownName(std::string_view text) {
  std::string shown;
  auto escape = [&shown](std::uint8_t byte) {
    constexpr std::string_view kNamed = "abtnvfr";  // codes 7 to 13
    shown += '\\';
    // Code 9 takes index 2 of the letters and becomes \t. Other codes are split into three octal
    // digits: 27 is 0, 3, 3 and gives \033.
    if (byte >= 7 && byte <= 13) {
      shown += kNamed[byte - 7];
      return;
    }
    shown += static_cast<char>('0' + (byte >> 6));
    shown += static_cast<char>('0' + ((byte >> 3) & 7));
    shown += static_cast<char>('0' + (byte & 7));
  };
  while (!text.empty()) {
    const std::optional<std::pair<char32_t, std::size_t>> next = NextCodePoint(text);
    // A byte that is no UTF-8 counts as a length of 1, so the loop moves on and decoding resumes
    // at the very next byte.
    const std::size_t length = next ? next->second : 1;
    const char32_t code_point = next ? next->first : 0;
    // Doubled so that a backslash in the text cannot be mistaken for the start of an escape.
    if (next && code_point == '\\') {
      shown += "\\\\";
    } else if (next && code_point >= 0x20 && code_point != 0x7F &&
               (code_point < 0x80 || code_point > 0x9F)) {
      shown += text.substr(0, length);
    } else {
      // Escapes work on bytes, not code points: U+0085 is C2 85 and is shown as \302\205.
      for (std::size_t i = 0; i < length; ++i) escape(static_cast<std::uint8_t>(text[i]));
    }
    text.remove_prefix(length);
  }
  return shown;
}

std::optional<std::string> NameRuleBroken(std::string_view text) {
  const std::size_t colon = text.find(':');
  std::string_view name = text;
  if (colon != std::string_view::npos) {
    // The colon must be the second character, so both ":NOTES" and "AB:NOTES" are refused here.
    if (colon != 1) {
      return "a name has at most one letter before a \":\", its drive (A: to Y:, or @: for "
             "the current folder)";
    }
    // Clearing this bit makes a small letter a capital. The "@" is compared unchanged, because a
    // backquote would turn into "@" by the same step.
    const char drive = static_cast<char>(text[0] & ~0x20);
    if (text[0] != '@' && (drive < 'A' || drive > 'Y')) {
      return "a drive is a letter A to Y, or @ for the current folder";
    }
    name = text.substr(colon + 1);
  }
  std::size_t filled = 0;
  constexpr std::size_t kBase = 8;
  // `filled` counts places in an 8 + 3 field. "README.TXT" reaches 6, the point moves it to 8, and
  // TXT brings it to 11. Characters after the eleventh place are not looked at, so a long name
  // without a point passes and is cut later.
  for (std::size_t i = 0; i < name.size() && filled < kBase + 3; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 32) return std::string("a name holds no control characters");
    if (c != '.') {
      ++filled;
    } else if (filled == 0) {
      // Anything above 8 means the extension has begun or the base was too long: "A.B.C" fails at
      // its second point, "ABCDEFGHI.X" at its first.
      return std::string("a name does not start with a point");
    } else if (filled > kBase) {
      return std::string(
          "a name is at most 8 characters, a point and 3 more, with one point at most");
    } else {
      filled = kBase;
    }
  }
  return std::nullopt;
}

bool IsControlCharacter(std::string_view character) {
  // An empty `character`, as NameInCodePage leaves for bytes that are no UTF-8, gives false.
  return character.size() == 1 &&
         (static_cast<unsigned char>(character[0]) < 0x20 || character[0] == 0x7F);
}

std::string NameAsMade(std::string_view text, const NameField& field) {
  const std::size_t colon = text.find(':');
  // The prefix keeps its colon and its case, so a name given with "c:" comes back with "c:".
  const std::string_view prefix = colon == std::string_view::npos ? "" : text.substr(0, colon + 1);
  return std::string(prefix) + Drives::HostNameOf(field);
}

}  // namespace logsnip
