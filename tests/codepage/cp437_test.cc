// SPDX-License-Identifier: MIT
#include "codepage/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace logsnip {
namespace {

// The code point of a text holding exactly one well-formed UTF-8 character.
std::optional<char32_t> OneCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t code_point = 0;
  if (lead < 0x80) {
    length = 1;
    code_point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0Fu;
  } else {
    // A stray continuation byte (0x80 to 0xBF) and the lead of a four-byte character both end
    // here, so a glyph above U+FFFF would count as no character.
    return std::nullopt;
  }
  // Comparing the sizes exactly refuses a truncated character as well as a second one after the
  // first, and keeps text[i] below in range.
  if (text.size() != length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  return code_point;
}

TEST(Cp437Test, ShowsKnownBytesAsTheirGlyphs) {
  struct Row {
    std::uint8_t byte;
    std::string_view glyph;
  };
  const Row rows[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x02, "\u263B"}, {0x03, "\u2665"}, {0x07, "\u2022"},
      {0x0D, "\u266A"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {' ', " "},       {'A', "A"},
      {'~', "~"},       {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0x82, "\u00E9"}, {0x9C, "\u00A3"},
      {0xAB, "\u00BD"}, {0xB3, "\u2502"}, {0xC4, "\u2500"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"},
      {0xE6, "\u00B5"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const Row& row : rows) {
    // As a uint8_t the byte would print as a character; int gives its number.
    EXPECT_EQ(Cp437Glyph(row.byte), row.glyph) << "byte " << int{row.byte};
  }
}

// Byte 0 is left out because it shows a blank, as byte 32 does, and would count as a repeat.
TEST(Cp437Test, GivesEveryByteFromOneOnADistinctSingleCharacterGlyph) {
  std::set<char32_t> seen;
  // The counter is an int because a uint8_t wraps from 255 to 0 and would never end the loop.
  for (int byte = 1; byte <= 255; ++byte) {
    const std::optional<char32_t> code_point =
        OneCodePoint(Cp437Glyph(static_cast<std::uint8_t>(byte)));
    ASSERT_TRUE(code_point) << "byte " << byte;
    EXPECT_TRUE(seen.insert(*code_point).second) << "byte " << byte << " repeats a glyph";
  }
}

TEST(Cp437Test, MapsTheGlyphOfEveryByteBackToThatByte) {
  for (int byte = 1; byte <= 255; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    const std::optional<char32_t> code_point = OneCodePoint(Cp437Glyph(code));
    ASSERT_TRUE(code_point);
    EXPECT_EQ(Cp437FromCodePoint(*code_point), std::optional<std::uint8_t>(code))
        << "byte " << byte;
  }
}

// 0xE1 and 0xE6 show U+00DF and U+00B5, so beta and mu are second characters for these bytes,
// which the round trip above cannot reach.
TEST(Cp437Test, MapsLookAlikesAndRefusesCharactersItLacks) {
  EXPECT_EQ(Cp437FromCodePoint(U'\u03B2'), std::optional<std::uint8_t>(0xE1));  // beta
  EXPECT_EQ(Cp437FromCodePoint(U'\u03BC'), std::optional<std::uint8_t>(0xE6));  // mu
  EXPECT_EQ(Cp437FromCodePoint(U'\u2126'), std::optional<std::uint8_t>(0xEA));  // ohm
  // Bytes 0 and 32 both show a blank; the way back has to choose 32.
  EXPECT_EQ(Cp437FromCodePoint(U' '), std::optional<std::uint8_t>(32));
  EXPECT_EQ(Cp437FromCodePoint(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(Cp437FromCodePoint(U'\u00F8'), std::nullopt);  // o with stroke
  EXPECT_EQ(Cp437FromCodePoint(U'\u0000'), std::nullopt);
  EXPECT_EQ(Cp437FromCodePoint(U'\U0001F600'), std::nullopt);
}

}  // namespace
}  // namespace logsnip
