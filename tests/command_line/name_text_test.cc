// SPDX-License-Identifier: MIT
// How messages show a name from outside: a table of names and what the
// administrator's terminal or mail gets of each.
#include "command_line/name_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace logsnip {
namespace {

TEST(ShownNameTest, ShowsEveryByteThatATerminalWouldActOnAsAnEscape) {
  using namespace std::string_literals;
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"dec87.log", "dec87.log"},
      {"", ""},
      {"/srv/bbs log/caf\xc3\xa9 \xe2\x82\xac.log", "/srv/bbs log/caf\xc3\xa9 \xe2\x82\xac.log"},
      {"a\\b", "a\\\\b"},
      {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"\x1b[2J\x1b]0;owned\x07", "\\033[2J\\033]0;owned\\a"},
      {"a\0b"s, "a\\000b"},
      {"\x01\x1f", "\\001\\037"},
      {"a\x7f", "a\\177"},
      // C1 controls, U+0080 and U+009B (CSI), as their UTF-8 bytes.
      {"\xc2\x80\xc2\x9b", "\\302\\200\\302\\233"},
      {"\xc2\xa0", "\xc2\xa0"},  // U+00A0, the first after them
      // Bytes that are no UTF-8: stray, cut short, overlong, a surrogate.
      {"\xff\xfe", "\\377\\376"},
      {"x\xc3", "x\\303"},
      {"\xe2\x82x", "\\342\\202x"},
      {"\xc0\xaf", "\\300\\257"},
      {"\xed\xa0\x80", "\\355\\240\\200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(ShownName(c.name), c.shown);
  }
}

}  // namespace
}  // namespace logsnip
