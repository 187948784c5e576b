// SPDX-License-Identifier: MIT
#include "log/letter_case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace logsnip {
namespace {

// Checks case folding from single characters up to whole names, and then the order in which names
// differing only in case are offered to a look-up. Folding touches ASCII letters alone, so the
// bytes of a UTF-8 character are compared as they are.
TEST(LetterCaseTest, FoldsOnlyTheLettersAToZ) {
  EXPECT_EQ(ToLowerAscii('A'), 'a');
  EXPECT_EQ(ToLowerAscii('Z'), 'z');
  EXPECT_EQ(ToUpperAscii('a'), 'A');
  EXPECT_EQ(ToUpperAscii('z'), 'Z');
  // The neighbours of the letters, digits and bytes above 127 keep their case.
  for (char c : {'@', '[', '`', '{', '0', '.', '\x80', '\xC3', '\xE4'}) {
    EXPECT_EQ(ToLowerAscii(c), c) << static_cast<int>(c);
    EXPECT_EQ(ToUpperAscii(c), c) << static_cast<int>(c);
  }
}

TEST(LetterCaseTest, ComparesTextsOfOneLengthIgnoringTheCaseOfLetters) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  // The last three pairs differ just by 0x20, the distance between a capital and its small letter:
  // '[' is 0x5B and '{' is 0x7B. A fold that flipped that bit without checking for a letter would
  // call them equal.
  for (Case c :
       {Case{"callers.new", "CALLERS.NEW", true}, Case{"Ab1", "aB1", true}, Case{"", "", true},
        Case{"callers", "callers.new", false}, Case{"callers.new", "callers", false},
        Case{"a[b", "A{B", false}, Case{"@", "`", false}, Case{"\xC3\xA4", "\xC3\x84", false}}) {
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " " << c.b;
  }
}

TEST(LetterCaseTest, ALookUpTakesTheExactNameFirstThenTheOthersInByteOrder) {
  struct Case {
    std::vector<std::string> names;
    std::string_view name;
    std::vector<std::string> matches;
  };
  // Without an exact match, byte order decides alone: "CALLERS" comes before "Callers" because 'A'
  // (0x41) is below 'a' (0x61). Names that merely share a beginning are left out.
  for (const Case& c : {
           Case{{"CALLERS", "callers", "Callers"}, "callers", {"callers", "CALLERS", "Callers"}},
           Case{{"Callers", "CALLERS", "cAllers"}, "callers", {"CALLERS", "Callers", "cAllers"}},
           Case{{"callers.new", "callers.ne", "callersX"}, "callers", {}},
           Case{{"Saved.Log", "saved.log"}, "SAVED.LOG", {"Saved.Log", "saved.log"}},
           Case{{"\xC3\x84.log", "\xC3\xA4.log"}, "\xC3\xA4.log", {"\xC3\xA4.log"}},
           Case{{}, "callers", {}},
       }) {
    EXPECT_EQ(CaseMatches(c.names, c.name), c.matches) << c.name;
  }
}

}  // namespace
}  // namespace logsnip
