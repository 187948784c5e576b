// SPDX-License-Identifier: MIT
#include "codepage/cp437.h"

#include <array>
#include <cstddef>

namespace logsnip {

namespace {

// The Unicode character shown for each byte.
// clang-format off
constexpr std::array<char32_t, 256> kCodePoints = {
    // 0x00: a blank, then the symbols of the control codes.
    U' ', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    // 0x10
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 0x20 to 0x7E: ASCII, given by CodePointOf; 0x7F: the house symbol.
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, U'\u2302',
    // 0x80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

// Characters that keyboards type for a code page 437 glyph that looks the same.
struct Alias {
  char32_t code_point;
  std::uint8_t byte;
};
constexpr std::array<Alias, 4> kAliases = {{
    {U'\u03B2', 0xE1},  // Greek small beta, for the German sharp s
    {U'\u03BC', 0xE6},  // Greek small mu, for the micro sign
    {U'\u2126', 0xEA},  // ohm sign, for Greek capital omega
    {U'\u2211', 0xE4},  // n-ary summation, for Greek capital sigma
}};

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::size_t size = 0;
};

constexpr Utf8Glyph Encode(char32_t code_point) {
  Utf8Glyph glyph;
  auto put = [&glyph](char32_t bits) { glyph.bytes[glyph.size++] = static_cast<char>(bits); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
  return glyph;
}

constexpr char32_t CodePointOf(std::size_t byte) {
  if (byte >= 0x20 && byte <= 0x7E) return static_cast<char32_t>(byte);
  return kCodePoints[byte];
}

constexpr std::array<Utf8Glyph, 256> MakeGlyphs() {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) glyphs[byte] = Encode(CodePointOf(byte));
  return glyphs;
}

constexpr std::array<Utf8Glyph, 256> kGlyphs = MakeGlyphs();

}  // namespace

std::string_view Cp437Glyph(std::uint8_t byte) {
  const Utf8Glyph& glyph = kGlyphs[byte];
  return std::string_view(glyph.bytes.data(), glyph.size);
}

std::optional<std::uint8_t> Cp437FromCodePoint(char32_t code_point) {
  if (code_point >= 0x20 && code_point <= 0x7E) return static_cast<std::uint8_t>(code_point);
  for (std::size_t byte = 1; byte < kCodePoints.size(); ++byte) {
    if (CodePointOf(byte) == code_point) return static_cast<std::uint8_t>(byte);
  }
  for (const Alias& alias : kAliases) {
    if (alias.code_point == code_point) return alias.byte;
  }
  return std::nullopt;
}

}  // namespace logsnip
