// SPDX-License-Identifier: MIT
#include "terminal/locale_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "codepage/cp437.h"
#include "terminal/posix_terminal.h"

namespace logsnip {
namespace {

TEST(LocaleCodecTest, LeavesUtf8AndAsciiAlone) {
  for (const char* codeset : {"UTF-8", "ANSI_X3.4-1968", ""}) {
    LocaleCodec codec(codeset);
    EXPECT_FALSE(codec.converts()) << codeset;
    EXPECT_EQ(codec.Decode("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(codec.Glyphs()[0x82], Cp437Glyph(0x82));
  }
}

TEST(LocaleCodecTest, DecodesLatin1ToUtf8AndEncodesGlyphsWithStandIns) {
  LocaleCodec codec("ISO-8859-1");
  ASSERT_TRUE(codec.converts());
  // 0xE9 and 0xFE are U+00E9 and U+00FE in Latin-1, and each becomes two bytes in UTF-8.
  EXPECT_EQ(codec.Decode("caf\xe9\xfe"), "caf\xc3\xa9\xc3\xbe");
  const CellGlyphs glyphs = codec.Glyphs();
  EXPECT_EQ(glyphs['A'], "A");
  EXPECT_EQ(glyphs[0x82], "\xe9") << "e acute is in Latin-1";
  EXPECT_EQ(glyphs[0xE1], "\xdf") << "sharp s";
  EXPECT_EQ(glyphs[0xB3], "|") << "a box line has a stand-in";
  EXPECT_EQ(glyphs[0xC4], "-");
  EXPECT_EQ(glyphs[0xDB], "#");
  EXPECT_EQ(glyphs[0x01], "?");
}

TEST(LocaleCodecTest, KeepsACharacterCutOffForTheNextRead) {
  LocaleCodec codec("EUC-JP");
  ASSERT_TRUE(codec.converts());
  // Hiragana "a" is two bytes in EUC-JP.
  EXPECT_EQ(codec.Decode("x\xa4"), "x");
  // The first read ended in 0xA4, half a character, so the codec has to keep it until 0xA2 comes;
  // together they are U+3042, E3 81 82 in UTF-8.
  EXPECT_EQ(codec.Decode("\xa2y"), "\xe3\x81\x82y");
}

TEST(LocaleCodecTest, AnUnknownCharacterSetIsTakenAsUtf8) {
  LocaleCodec codec("NO-SUCH-SET");
  EXPECT_FALSE(codec.converts());
}

TEST(AsciiStandInTest, GivesOnePrintableCharacterForEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = AsciiStandIn(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(c >= 32 && c < 127) << byte;
  }
  EXPECT_EQ(AsciiStandIn(0x80), 'C');
  EXPECT_EQ(AsciiStandIn(0xA4), 'n');
  EXPECT_EQ(AsciiStandIn(0xFF), ' ');
}

TEST(EscapeDelayTest, ReadsWholeMillisecondsOrKeepsTheDefault) {
  using std::chrono::milliseconds;
  EXPECT_EQ(PosixTerminal::EscapeDelay(nullptr), milliseconds(100));
  EXPECT_EQ(PosixTerminal::EscapeDelay(""), milliseconds(100));
  EXPECT_EQ(PosixTerminal::EscapeDelay("25"), milliseconds(25));
  EXPECT_EQ(PosixTerminal::EscapeDelay("0"), milliseconds(0));
  EXPECT_EQ(PosixTerminal::EscapeDelay("10000"), milliseconds(10000));
  // 10000 is still taken as it stands, while 10001 gives the default of 100 ms and is not cut down
  // to the limit. A sign or an exponent gives the default too.
  EXPECT_EQ(PosixTerminal::EscapeDelay("10001"), milliseconds(100));
  EXPECT_EQ(PosixTerminal::EscapeDelay("-5"), milliseconds(100));
  EXPECT_EQ(PosixTerminal::EscapeDelay("1e3"), milliseconds(100));
}

}  // namespace
}  // namespace logsnip
