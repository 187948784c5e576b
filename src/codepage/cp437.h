// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_CODEPAGE_CP437_H_
#define LOGSNIP_CODEPAGE_CP437_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace logsnip {

// The glyph that the PC's text display shows for a byte, as UTF-8: bytes 32
// to 126 are their ASCII characters, 0 is a blank, 1 to 31 and 127 are the
// display's symbols (U+263A "☺" ... U+2302 "⌂"), and 128 to 255 the code
// page 437 characters ("Ç" ... U+00A0). Never fails: every byte has a glyph.
std::string_view Cp437Glyph(std::uint8_t byte);

// The byte whose glyph is the Unicode character `code_point`, or nullopt
// when code page 437 has none. A few look-alike characters that keyboards
// type map to the same byte (Greek beta to 0xE1 "ß", micro sign variants to
// 0xE6, the ohm sign to 0xEA). U+0020 gives 32, never 0.
std::optional<std::uint8_t> Cp437FromCodePoint(char32_t code_point);

}  // namespace logsnip

#endif  // LOGSNIP_CODEPAGE_CP437_H_
