// SPDX-License-Identifier: MIT
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "codepage/cp437.h"
#include "console/key.h"

namespace logsnip {
namespace {

// Checks how a KeyDecoder turns the bytes a terminal sends into keys. The main test runs a table
// of cases: each feeds one or more reads to a new decoder, with a timeout where asked, and
// compares the keys collected and whether input is still pending. The decoder keeps unfinished
// input between calls, so the steps of a case share one decoder and their order matters. Further
// tests sweep the single-byte codes and the code page 437 glyphs, and compare one whole read with
// the same bytes fed singly.
constexpr std::uint8_t kErase127 = 127;
// The erase character decides what byte 127 means: with 127 it becomes backspace, with 8 it stays
// code 127. Byte 8 gives backspace under both settings.
constexpr std::uint8_t kErase8 = 8;
constexpr Key kEsc = CharKey(27);
constexpr Key kBackspace = CharKey(8);

// One call of the decoder: Feed these bytes, then Timeout() if asked.
struct Step {
  // A literal passed as a C string ends at its first NUL, so rows with a NUL build the string with
  // an explicit length. A hex escape also takes in all hex digits that follow it, so a literal is
  // split where the next character is one: "\xc3" "a" is two bytes, while "\xc3a" would be a
  // single escape.
  std::string bytes;
  // Stands for a quiet line after the bytes, which makes the decoder settle what it still holds.
  bool then_timeout = false;
};

// Leaves unfinished input in the decoder, so the next step can complete it: ESC, then [, then A in
// three steps still give one Up key.
Step Bytes(std::string bytes) {
  return Step{std::move(bytes), false};
}
// At the timeout a lone ESC becomes the Esc key, but a partial sequence or UTF-8 character is
// dropped without a key.
Step BytesThenQuiet(std::string bytes) {
  return Step{std::move(bytes), true};
}

// One table row. The rows fill these fields by position, so a change in their order has to be made
// in each row too.
struct Case {
  const char* name;
  // With 0, byte 127 is not taken for backspace. Another value such as 0x15 makes that byte
  // backspace and leaves 127 as its own code.
  std::uint8_t erase_char;
  std::vector<Step> steps;
  // The keys of all steps in one list, those from timeouts included, so a row does not say which
  // step gave which key.
  std::vector<Key> keys;
  // Read after the last step. It is true for rows that stop at an undecided point, such as a lone
  // ESC; the default makes the other rows check that nothing is left waiting.
  bool pending_after = false;
};

// Takes the decoder by reference so that its state carries over from step to step and the caller
// can ask for pending() afterwards.
std::vector<Key> DecodeSteps(KeyDecoder& decoder, const std::vector<Step>& steps) {
  std::vector<Key> keys;
  for (const Step& step : steps) {
    for (const Key& key : decoder.Feed(step.bytes)) keys.push_back(key);
    // Has to follow Feed, as it settles what Feed left over. For two ESC bytes, Feed gives the
    // first Esc key and holds the second, which Timeout then gives.
    if (step.then_timeout) {
      for (const Key& key : decoder.Timeout()) keys.push_back(key);
    }
  }
  return keys;
}

// Keys as text, so that a failure shows which keys differ.
std::string Describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) {
    if (!text.empty()) text += ", ";
    // Code 0 marks a key without a character, which is shown by its scan code instead. Esc
    // followed by F1 reads "[code 27, scan 59]", and an empty list reads "[]".
    text += key.code != 0 ? "code " + std::to_string(key.code) : "scan " + std::to_string(key.scan);
  }
  return "[" + text + "]";
}

Key Scan(std::uint8_t code) {
  return ScanKey(code);
}
// Takes 1 to 12. The scan codes of F1 to F10 follow one another, so F(3) is kF1 + 2, but F11 and
// F12 lie outside that run and need their own constants.
Key F(int n) {
  if (n == 11) return Scan(scan::kF11);
  if (n == 12) return Scan(scan::kF12);
  return Scan(static_cast<std::uint8_t>(scan::kF1 + n - 1));
}
// Follows the same scheme as F, with the Ctrl codes: CtrlF(10) is kCtrlF1 + 9. In the table these
// keys arrive with modifier 5, as in ESC [ 15;5~ for CtrlF(5).
Key CtrlF(int n) {
  if (n == 11) return Scan(scan::kCtrlF11);
  if (n == 12) return Scan(scan::kCtrlF12);
  return Scan(static_cast<std::uint8_t>(scan::kCtrlF1 + n - 1));
}

// clang-format off
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Characters and control bytes.
      {"printable ascii", kErase127, {Bytes("aZ~ 0")},
       {CharKey('a'), CharKey('Z'), CharKey('~'), CharKey(' '), CharKey('0')}},
      {"ctrl-c is code 3", kErase127, {Bytes("\x03")}, {CharKey(3)}},
      {"enter in raw mode is 13", kErase127, {Bytes("\r")}, {CharKey(13)}},
      {"line feed stays 10", kErase127, {Bytes("\n")}, {CharKey(10)}},
      {"tab and the editing controls", kErase127, {Bytes("\t\x05\x0e\x12\x1c\x1d")},
       {CharKey(9), CharKey(5), CharKey(14), CharKey(18), CharKey(28), CharKey(29)}},
      {"nul is ctrl-2", kErase127, {Bytes(std::string(1, '\0'))}, {Scan(scan::kCtrl2)}},
      {"erase 127 is backspace", kErase127, {Bytes("\x7f")}, {kBackspace}},
      {"byte 8 is backspace", kErase127, {Bytes("\x08")}, {kBackspace}},
      {"127 is its own code when erase is 8", kErase8, {Bytes("\x7f\x08")},
       {CharKey(127), kBackspace}},
      {"disabled erase leaves 127", 0, {Bytes("\x7f")}, {CharKey(127)}},
      {"another erase character", 0x15, {Bytes("\x15\x7f")}, {kBackspace, CharKey(127)}},
      // UTF-8 to code page 437.
      {"e acute", kErase127, {Bytes("\u00e9")}, {CharKey(0x82)}},
      {"u umlaut", kErase127, {Bytes("\u00fc")}, {CharKey(0x81)}},
      {"pound sign", kErase127, {Bytes("\u00a3")}, {CharKey(0x9C)}},
      {"one half", kErase127, {Bytes("\u00bd")}, {CharKey(0xAB)}},
      {"full block", kErase127, {Bytes("\u2588")}, {CharKey(0xDB)}},
      {"no-break space", kErase127, {Bytes("\u00a0")}, {CharKey(0xFF)}},
      {"greek beta as sharp s", kErase127, {Bytes("\u03b2")}, {CharKey(0xE1)}},
      {"euro sign is untypeable",
       kErase127,
       {Bytes("a\u20acb")},
       {CharKey('a'), ScanKey(scan::kUntypeable), CharKey('b')}},
      {"four-byte character is untypeable",
       kErase127,
       {Bytes("\U0001F600x")},
       {ScanKey(scan::kUntypeable), CharKey('x')}},
      {"control symbols are not control codes", kErase127, {Bytes("\u263a\u2302")}, {}},
      {"stray continuation byte", kErase127, {Bytes("\x80y")}, {CharKey('y')}},
      {"overlong encoding", kErase127, {Bytes("\xc0\xaf\xe0\x80\xafz")}, {CharKey('z')}},
      {"encoded surrogate", kErase127, {Bytes("\xed\xa0\x80z")}, {CharKey('z')}},
      {"cut character then ascii", kErase127, {Bytes("\xc3" "a")}, {CharKey('a')}},
      {"cut character then escape", kErase127, {Bytes("\xe2\x94\x1b[A")}, {Scan(scan::kUp)}},
      {"invalid lead bytes", kErase127, {Bytes("\xff\xf8\xc1q")}, {CharKey('q')}},
      // xterm cursor and editing keys, CSI and SS3.
      {"csi arrows", kErase127, {Bytes("\x1b[A\x1b[B\x1b[C\x1b[D")},
       {Scan(scan::kUp), Scan(scan::kDown), Scan(scan::kRight), Scan(scan::kLeft)}},
      {"csi home end", kErase127, {Bytes("\x1b[H\x1b[F")}, {Scan(scan::kHome), Scan(scan::kEnd)}},
      {"ss3 arrows", kErase127, {Bytes("\x1bOA\x1bOB\x1bOC\x1bOD")},
       {Scan(scan::kUp), Scan(scan::kDown), Scan(scan::kRight), Scan(scan::kLeft)}},
      {"ss3 home end", kErase127, {Bytes("\x1bOH\x1bOF")}, {Scan(scan::kHome), Scan(scan::kEnd)}},
      {"ss3 f1 to f4", kErase127, {Bytes("\x1bOP\x1bOQ\x1bOR\x1bOS")}, {F(1), F(2), F(3), F(4)}},
      {"csi f1 to f4", kErase127, {Bytes("\x1b[P\x1b[S")}, {F(1), F(4)}},
      // VT220 numbered keys.
      {"vt220 editing keys", kErase127,
       {Bytes("\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~")},
       {Scan(scan::kHome), Scan(scan::kInsert), Scan(scan::kDelete), Scan(scan::kEnd),
        Scan(scan::kPageUp), Scan(scan::kPageDown)}},
      {"rxvt home and end", kErase127, {Bytes("\x1b[7~\x1b[8~")},
       {Scan(scan::kHome), Scan(scan::kEnd)}},
      {"vt220 f1 to f5", kErase127, {Bytes("\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~")},
       {F(1), F(2), F(3), F(4), F(5)}},
      {"vt220 f6 to f12", kErase127,
       {Bytes("\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~")},
       {F(6), F(7), F(8), F(9), F(10), F(11), F(12)}},
      // Linux console.
      {"linux console f1 to f5", kErase127,
       {Bytes("\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E")}, {F(1), F(2), F(3), F(4), F(5)}},
      // Ctrl forms.
      {"ctrl arrows", kErase127, {Bytes("\x1b[1;5A\x1b[1;5B\x1b[1;5C\x1b[1;5D")},
       {Scan(scan::kCtrlUp), Scan(scan::kCtrlDown), Scan(scan::kCtrlRight),
        Scan(scan::kCtrlLeft)}},
      {"ctrl home end", kErase127, {Bytes("\x1b[1;5H\x1b[1;5F")},
       {Scan(scan::kCtrlHome), Scan(scan::kCtrlEnd)}},
      {"ctrl numbered keys", kErase127, {Bytes("\x1b[5;5~\x1b[6;5~\x1b[2;5~\x1b[3;5~")},
       {Scan(scan::kCtrlPageUp), Scan(scan::kCtrlPageDown), Scan(scan::kCtrlInsert),
        Scan(scan::kCtrlDelete)}},
      {"ctrl f1 to f4 csi", kErase127, {Bytes("\x1b[1;5P\x1b[1;5Q\x1b[1;5R\x1b[1;5S")},
       {CtrlF(1), CtrlF(2), CtrlF(3), CtrlF(4)}},
      {"ctrl f5 to f12", kErase127,
       {Bytes("\x1b[15;5~\x1b[17;5~\x1b[21;5~\x1b[23;5~\x1b[24;5~")},
       {CtrlF(5), CtrlF(6), CtrlF(10), CtrlF(11), CtrlF(12)}},
      {"ctrl f1 ss3 forms", kErase127, {Bytes("\x1bO5P\x1bO1;5P")}, {CtrlF(1), CtrlF(1)}},
      {"ctrl with empty first parameter", kErase127, {Bytes("\x1b[;5D")},
       {Scan(scan::kCtrlLeft)}},
      {"ctrl shift counts as ctrl", kErase127, {Bytes("\x1b[1;6D")}, {Scan(scan::kCtrlLeft)}},
      {"rxvt ctrl forms", kErase127, {Bytes("\x1b[7^\x1b[8^\x1b[11^\x1bOa\x1bOd")},
       {Scan(scan::kCtrlHome), Scan(scan::kCtrlEnd), CtrlF(1), Scan(scan::kCtrlUp),
        Scan(scan::kCtrlLeft)}},
      // Shift and Alt forms.
      {"shift arrows are arrows", kErase127, {Bytes("\x1b[1;2A\x1b[b")},
       {Scan(scan::kUp), Scan(scan::kDown)}},
      {"shift function keys", kErase127, {Bytes("\x1b[1;2P\x1b[24;2~\x1b[15;2~")},
       {Scan(scan::kShiftF1), Scan(scan::kShiftF12), Scan(scan::kShiftF1 + 4)}},
      {"shift tab", kErase127, {Bytes("\x1b[Z")}, {Scan(scan::kShiftTab)}},
      {"alt forms", kErase127, {Bytes("\x1b[1;3A\x1b[1;3P\x1b[3;3~\x1b[1;7F")},
       {Scan(scan::kAltUp), Scan(scan::kAltF1), Scan(scan::kAltDelete), Scan(scan::kAltEnd)}},
      {"keypad in application mode", kErase127, {Bytes("\x1bOM\x1bOp\x1bOy\x1bOk")},
       {CharKey(13), CharKey('0'), CharKey('9'), CharKey('+')}},
      // Unknown and malformed sequences are dropped whole.
      {"unknown vt220 number", kErase127, {Bytes("\x1b[99~x")}, {CharKey('x')}},
      {"device attributes reply", kErase127, {Bytes("\x1b[?1;2cA")}, {CharKey('A')}},
      {"bracketed paste marks", kErase127, {Bytes("\x1b[200~hi\x1b[201~")},
       {CharKey('h'), CharKey('i')}},
      {"too many parameters", kErase127, {Bytes("\x1b[1;5;7A\x1b[5;5;5;5;5;5;5~")}, {}},
      {"sub-parameters", kErase127, {Bytes("\x1b[38:2:1mk")}, {CharKey('k')}},
      {"meta modifier", kErase127, {Bytes("\x1b[1;9A\x1b[1;0A")}, {}},
      {"cursor report is no key", kErase127, {Bytes("\x1b[24;80R")}, {}},
      {"intermediate bytes", kErase127, {Bytes("\x1b[2 q\x1b[2$~\x1b[?1;2$y")}, {}},
      {"keypad five", kErase127, {Bytes("\x1b[E\x1bOE\x1b[G")}, {}},
      {"unknown linux console key", kErase127, {Bytes("\x1b[[Zw")}, {CharKey('w')}},
      {"long parameter", kErase127, {Bytes("\x1b[" + std::string(300, '1') + "~v")},
       {CharKey('v')}},
      {"sequence cut by a control byte", kErase127, {Bytes("\x1b[1\x03")}, {CharKey(3)}},
      {"sequence cut by escape", kErase127, {Bytes("\x1b[1;\x1b[B")}, {Scan(scan::kDown)}},
      {"sequence cut by utf-8", kErase127, {Bytes("\x1b[1\u00e9")}, {CharKey(0x82)}},
      // ESC and a byte that begins no sequence: the Esc key, then that byte.
      {"escape then a character", kErase127, {Bytes("\x1b" "ab")},
       {kEsc, CharKey('a'), CharKey('b')}},
      {"escape typed ahead of a date", kErase127, {Bytes("abc\x1b" "01-03-88")},
       {CharKey('a'), CharKey('b'), CharKey('c'), kEsc, CharKey('0'), CharKey('1'), CharKey('-'),
        CharKey('0'), CharKey('3'), CharKey('-'), CharKey('8'), CharKey('8')}},
      {"escape then a character in the next read", kErase127, {Bytes("\x1b"), Bytes("z")},
       {kEsc, CharKey('z')}},
      {"escape then backspace", kErase127, {Bytes("\x1b\x7f")}, {kEsc, kBackspace}},
      {"escape then a control byte", kErase127, {Bytes("\x1b\r")}, {kEsc, CharKey(13)}},
      {"escape then nul", kErase127, {Bytes(std::string("\x1b\0", 2))},
       {kEsc, Scan(scan::kCtrl2)}},
      {"escape then utf-8", kErase127, {Bytes("\x1b\u00e9")}, {kEsc, CharKey(0x82)}},
      {"escape then an invalid byte", kErase127, {Bytes("\x1b\xffq")}, {kEsc, CharKey('q')}},
      // Sequences split across reads.
      {"arrow split in three", kErase127, {Bytes("\x1b"), Bytes("["), Bytes("A")},
       {Scan(scan::kUp)}},
      {"ctrl arrow split", kErase127, {Bytes("\x1b[1;"), Bytes("5D")}, {Scan(scan::kCtrlLeft)}},
      {"linux f1 split", kErase127, {Bytes("\x1b[["), Bytes("A")}, {F(1)}},
      {"ss3 split", kErase127, {Bytes("\x1bO"), Bytes("P")}, {F(1)}},
      {"utf-8 split", kErase127, {Bytes("\xe2\x96"), Bytes("\x88")}, {CharKey(0xDB)}},
      // A lone ESC waits for the timeout.
      {"lone escape waits", kErase127, {Bytes("\x1b")}, {}, true},
      {"lone escape after the timeout", kErase127, {BytesThenQuiet("\x1b")}, {kEsc}},
      {"escape escape", kErase127, {Bytes("\x1b\x1b")}, {kEsc}, true},
      {"escape escape after the timeout", kErase127, {BytesThenQuiet("\x1b\x1b")}, {kEsc, kEsc}},
      {"escape before a sequence", kErase127, {Bytes("\x1b\x1b[A")}, {kEsc, Scan(scan::kUp)}},
      {"escape after the timeout then a bracket", kErase127,
       {BytesThenQuiet("\x1b"), Bytes("[A")}, {kEsc, CharKey('['), CharKey('A')}},
      {"incomplete sequence waits", kErase127, {Bytes("\x1b[1;5")}, {}, true},
      {"incomplete sequence is dropped at the timeout", kErase127,
       {BytesThenQuiet("\x1b[1;5"), Bytes("A")}, {CharKey('A')}},
      {"incomplete character is dropped at the timeout", kErase127,
       {BytesThenQuiet("\xc3"), Bytes("\xa9")}, {}},
      {"timeout with nothing pending", kErase127, {BytesThenQuiet("a")}, {CharKey('a')}},
  };
  // The table is static, so it is built on the first call and the reference stays valid after the
  // return.
  return cases;
}
// clang-format on

TEST(KeyDecoderTest, DecodesEveryRowOfTheTable) {
  for (const Case& row : Cases()) {
    // All rows run inside one test, so a failure needs the row name to be found. The checks below
    // do not stop the loop, and later rows still run.
    SCOPED_TRACE(row.name);
    // A new decoder for each row, because some rows end with input pending, which would otherwise
    // change the first key of the next row.
    KeyDecoder decoder(row.erase_char);
    EXPECT_EQ(Describe(DecodeSteps(decoder, row.steps)), Describe(row.keys));
    // Has to come after DecodeSteps, since it looks at the state the last step left behind.
    EXPECT_EQ(decoder.pending(), row.pending_after);
  }
}

TEST(KeyDecoderTest, GivesEachPrintableByteAndControlCodeItsOwnCode) {
  // Bytes 0 and 127 are left out because they do not give their own code here: 0 is the Ctrl-2
  // scan key and 127 is backspace under this erase character.
  for (int byte = 1; byte < 127; ++byte) {
    // A lone 27 gives no key from Feed, as it waits for the timeout. Both bytes have their own
    // rows in the table.
    if (byte == 8 || byte == 27) continue;
    KeyDecoder decoder(kErase127);
    const std::string bytes(1, static_cast<char>(byte));
    EXPECT_EQ(decoder.Feed(bytes), std::vector<Key>{CharKey(static_cast<std::uint8_t>(byte))})
        << "byte " << byte;
  }
}

TEST(KeyDecoderTest, TurnsTheGlyphOfEveryHighByteBackIntoThatByte) {
  // Shared by all 128 glyphs, so a glyph that left bytes behind would also disturb the next one.
  KeyDecoder decoder(kErase127);
  // Starts at 128 because the symbols drawn for control codes do not turn back into them. The
  // counter is an int since an 8-bit one could never pass 255 and end the loop.
  for (int byte = 128; byte <= 255; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    // For 0x82 the glyph is e acute, which arrives as two UTF-8 bytes and must come back as the
    // single code 0x82.
    EXPECT_EQ(decoder.Feed(Cp437Glyph(code)), std::vector<Key>{CharKey(code)}) << "byte " << byte;
  }
}

TEST(KeyDecoderTest, DecodesTheSameKeysWhateverTheReadsSplitOffAfterEachByte) {
  // Ends with Esc typed ahead of a digit: two keys.
  const std::string typed = "a\x1b[1;5D\u00e9\x1b[[B\x1bOP\x1b[3~z\x1b\x30";
  KeyDecoder whole(kErase127);
  // The digit after the last ESC settles it as the Esc key, so no timeout is needed to get the
  // full list.
  const std::vector<Key> expected = whole.Feed(typed);
  KeyDecoder bytewise(kErase127);
  std::vector<Key> keys;
  for (char c : typed) {
    // Each call ends in the middle of something for most of these bytes. The end of a read must
    // not count as a timeout, or the ESC of the first sequence would come out as an Esc key.
    for (const Key& key : bytewise.Feed(std::string(1, c))) keys.push_back(key);
  }
  EXPECT_EQ(keys, expected);
  // Keeps the comparison from passing on two equally short lists. The nine keys are a, Ctrl-Left,
  // e acute, F2, F1, Delete, z, Esc and 0.
  EXPECT_EQ(expected.size(), 9u);
}

}  // namespace
}  // namespace logsnip
