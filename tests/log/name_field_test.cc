// SPDX-License-Identifier: MIT
#include "log/name_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/error_number.h"
#include "support/core_values.h"

namespace logsnip {
namespace {

// The error number that forming the field raises, kNone when it forms.
ErrorNumber ErrorOf(const std::string& text) {
  return testing::ParseFailure(text);
}

// Each case runs through ErrorOf first and FieldOf second, so a name that is refused shows up as
// its error number and not as an odd field.
TEST(NameFieldTest, TellingNamesFormTheirFields) {
  struct Case {
    std::string typed;
    int drive;
    std::string designated;
  };
  // Without a point, the characters after the eighth spill into the extension: "ABCDEFGHIJ"
  // becomes ABCDEFGH and IJ, and "ABCDEFGHIJKLMN" keeps IJK and loses LMN. The drive is 0 for no
  // letter and for "@", 1 for A in either case, and 25 for y.
  const std::vector<Case> cases = {
      {"callers", 0, "callers"},
      {"callers.new", 0, "callers.new"},
      {"AB.X", 0, "AB.X"},
      {"ABCDEFGHIJ", 0, "ABCDEFGH.IJ"},
      {"ABCDEFGHIJKLMN", 0, "ABCDEFGH.IJK"},
      {"ABCDEFGH..TXT", 0, "ABCDEFGH.TXT"},
      {"ABCDEFGH.TXT", 0, "ABCDEFGH.TXT"},
      {"X.", 0, "X"},
      {"a:save.dat", 1, "save.dat"},
      {"A:save.dat", 1, "save.dat"},
      {"y:Z", 25, "Z"},
      {"@:callers", 0, "callers"},
      {"", 0, ""},
      {"   ", 0, ""},
      {"A:", 1, ""},
      {"SUB\\SAVE", 0, "SUB\\SAVE"},
      {"a/b", 0, "a/b"},
      {"x:y?*", 24, "y?*"},
      {"CaLLers", 0, "CaLLers"},
      {"b:c:d", 2, "c:d"},
      {"AB.CDEFG", 0, "AB.CDE"},
      {"ABCDEFGHIJKL\x01", 0, "ABCDEFGH.IJK"},  // the control character comes too late
      {"\x80\xFF.\xE1", 0, "\x80\xFF.\xE1"},
      {" x . y", 0, " x. y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    // Stops the test at a name that raises, since the comparisons below need a formed field.
    ASSERT_EQ(ErrorOf(c.typed), ErrorNumber::kNone);
    NameField field = testing::FieldOf(c.typed);
    EXPECT_EQ(field.drive, c.drive);
    EXPECT_EQ(DesignatedName(field), c.designated);
  }
}

TEST(NameFieldTest, BadNamesRaiseBadFileName) {
  // Nine characters before a point are refused, although ten without a point are accepted above.
  // The letter Z is refused as a drive while y passes. A tab as third character is refused, while
  // the control character at position 13 above passes.
  const std::vector<std::string> bad = {
      ".dat",   "A.B.X",        "ABCDEFGHI.TXT", ":X",    "Z:SAVE",  "z:save", "1:SAVE",
      "LPT1:",  "KYBD:",        "SCRN:",         "COM1:", "AB:SAVE", "ab\tc",  "x\x1F",
      "a:\x01", "ABCDEFGH.T.X", "A:.x",          "[:x",   "\x80:x"};
  for (const std::string& text : bad) {
    EXPECT_EQ(ErrorOf(text), ErrorNumber::kBadFileName) << "typed \"" << text << "\"";
  }
}

TEST(NameFieldTest, SpellingsOfOneNameFormOneField) {
  const NameField callers = testing::FieldOf("callers");
  // Three blanks bring the name to ten characters and four bring it to eleven, so some of them
  // land in the extension, which must still equal an empty one.
  for (const std::string text :
       {"callers.", "callers   ", "callers    ", "@:callers", "callers.   "}) {
    EXPECT_EQ(testing::FieldOf(text), callers) << "typed \"" << text << "\"";
  }
  EXPECT_NE(testing::FieldOf("CALLERS"), callers);  // the field keeps the letter case
  EXPECT_NE(testing::FieldOf("a:callers"), callers);
}

TEST(NameFieldTest, TheFieldHoldsEightAndThreePositionsPaddedWithBlanks) {
  NameField field = testing::FieldOf("AB.X");
  // Both parts have a fixed length, so the blanks count: two letters and six blanks, then one
  // letter and two blanks.
  EXPECT_EQ(std::string(field.base.begin(), field.base.end()), "AB      ");
  EXPECT_EQ(std::string(field.extension.begin(), field.extension.end()), "X  ");
  field = testing::FieldOf("ABCDEFGHIJ");
  EXPECT_EQ(std::string(field.base.begin(), field.base.end()), "ABCDEFGH");
  EXPECT_EQ(std::string(field.extension.begin(), field.extension.end()), "IJ ");
}

}  // namespace
}  // namespace logsnip
