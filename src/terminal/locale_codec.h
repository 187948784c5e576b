// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TERMINAL_LOCALE_CODEC_H_
#define LOGSNIP_TERMINAL_LOCALE_CODEC_H_

#include <iconv.h>

#include <string>
#include <string_view>

#include "terminal/renderer.h"

namespace logsnip {

// The character set of the user's locale (LC_CTYPE from the environment,
// as nl_langinfo(CODESET) names it), read without changing the program's
// own locale. Never fails: "ANSI_X3.4-1968" when the environment names no
// locale the system has.
std::string LocaleCodeset();

// The terminal's text in the locale's character set: typed bytes decoded
// to UTF-8 for the key decoder, and the screen's glyphs encoded, with a
// plain ASCII stand-in where the set has no such character.
//
// UTF-8, and ASCII (the C and POSIX locales, which say nothing of the
// terminal), are taken as UTF-8, what the program sends and reads
// otherwise: no conversion at all.
class LocaleCodec {
 public:
  // A codec for UTF-8: no conversion.
  LocaleCodec() = default;
  // A codec for `codeset`; UTF-8 (no conversion) when iconv knows no such
  // set. Never fails.
  explicit LocaleCodec(std::string_view codeset);
  ~LocaleCodec();
  LocaleCodec(LocaleCodec&& other) noexcept;
  LocaleCodec& operator=(LocaleCodec&& other) noexcept;
  LocaleCodec(const LocaleCodec&) = delete;
  LocaleCodec& operator=(const LocaleCodec&) = delete;

  // Whether text is converted (false for UTF-8).
  bool converts() const { return from_locale_ != nullptr; }

  // `bytes` typed in the locale's set as UTF-8. A character cut off at the
  // end is kept for the next call; bytes that make no character in the set
  // are dropped. Never fails.
  std::string Decode(std::string_view bytes);

  // The glyph of every cell byte in the locale's set, or its ASCII
  // stand-in. Never fails.
  CellGlyphs Glyphs() const;

 private:
  void Close();

  iconv_t from_locale_ = nullptr;  // locale to UTF-8, or nullptr
  iconv_t to_locale_ = nullptr;    // UTF-8 to locale, or nullptr
  std::string pending_;            // the start of a character cut off
};

// A plain ASCII character that stands for cell byte `byte` where the
// terminal cannot show its glyph: the letter without its accent, "+", "-"
// and "|" for the box lines, "#" for the shades and blocks, "?" for the
// rest. Never fails.
char AsciiStandIn(std::uint8_t byte);

}  // namespace logsnip

#endif  // LOGSNIP_TERMINAL_LOCALE_CODEC_H_
