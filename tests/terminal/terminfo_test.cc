// SPDX-License-Identifier: MIT
#include "terminal/terminfo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal/control_sequences.h"

namespace logsnip {
namespace {

// Follows terminal sequences from terminfo text to the bytes sent: padding is stripped,
// ReadControlSequences fills a ControlSequences by terminal name, and its methods expand the
// templates with numbers. TerminalTypeRefusal gives no value for a usable type and a message for
// the types on which ReadControlSequences throws. The tests that look up names need those entries
// installed.
TEST(WithoutPaddingTest, DropsDelaysAndKeepsEverythingElse) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A delay needs "$<", a number and ">", with "*" and "/" allowed after the number. "$5", "$<>"
  // and the unclosed "$<5" miss a part and stay as text.
  for (const Case& c :
       {Case{"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"}, Case{"$<5*/>x", "x"}, Case{"a$<2.5>b", "ab"},
        Case{"$5", "$5"}, Case{"$<>", "$<>"}, Case{"$<5", "$<5"}, Case{"", ""}}) {
    EXPECT_EQ(WithoutPadding(c.text), c.expected) << c.text;
  }
}

TEST(ControlSequencesTest, ExpandsCursorAddressingAndStyleFromTheirTemplates) {
  ControlSequences sequences;
  // %i adds one to both parameters, so row 25, column 80 must reach the template as 24 and 79 to
  // come out as 25;80.
  sequences.move_cursor = "\x1b[%i%p1%d;%p2%dH";
  sequences.set_cursor_style = "\x1b[%p1%d q";
  EXPECT_EQ(sequences.CursorAddress(1, 1), "\x1b[1;1H");
  EXPECT_EQ(sequences.CursorAddress(25, 80), "\x1b[25;80H");
  EXPECT_EQ(sequences.CursorStyle(4), "\x1b[4 q");
  sequences.set_cursor_style.clear();
  EXPECT_EQ(sequences.CursorStyle(4), "") << "no cursor style on this terminal";
}

// The entries that ncurses-base and ncurses-term install.
TEST(ReadControlSequencesTest, TakesEachSequenceFromTheEntry) {
  const ControlSequences xterm = ReadControlSequences("xterm-256color");
  EXPECT_EQ(xterm.CursorAddress(15, 50), "\x1b[15;50H");
  EXPECT_EQ(xterm.clear_display, "\x1b[H\x1b[2J");
  EXPECT_EQ(xterm.clear_line_end, "\x1b[K");
  EXPECT_EQ(xterm.hide_cursor, "\x1b[?25l");
  EXPECT_EQ(xterm.CursorStyle(2), "\x1b[2 q");
  EXPECT_EQ(xterm.reset_cursor_style, "\x1b[2 q");

  const ControlSequences vt100 = ReadControlSequences("vt100");
  EXPECT_EQ(vt100.CursorAddress(2, 3), "\x1b[2;3H") << "without its padding";
  // A capability the entry lacks reads as an empty string, not as an error.
  EXPECT_EQ(vt100.hide_cursor, "") << "a VT100 cannot hide its cursor";
  EXPECT_EQ(vt100.set_cursor_style, "");

  const ControlSequences linux_console = ReadControlSequences("linux");
  EXPECT_EQ(linux_console.set_cursor_style, "") << "no cursor style: none is sent";
  EXPECT_EQ(linux_console.reset_cursor_style, "");
  EXPECT_FALSE(linux_console.show_cursor_very_visible.empty());
}

TEST(TerminalTypeRefusalTest, RefusesTypesThatCannotServe) {
  EXPECT_EQ(TerminalTypeRefusal("xterm"), std::nullopt);
  EXPECT_EQ(TerminalTypeRefusal("vt100"), std::nullopt);
  struct Case {
    const char* term;
    const char* says;
  };
  // Unset and empty count as the same; "dumb" is a known type that cannot address the cursor, the
  // last name has no entry.
  for (const Case& c : {Case{nullptr, "TERM is not set"}, Case{"", "TERM is not set"},
                        Case{"dumb", "TERM=dumb lacks cursor addressing"},
                        Case{"no-such-terminal", "unknown terminal type TERM=no-such-terminal"}}) {
    const std::optional<std::string> refusal = TerminalTypeRefusal(c.term);
    // Asserted, because the checks below dereference the refusal.
    ASSERT_TRUE(refusal.has_value()) << (c.term == nullptr ? "(unset)" : c.term);
    EXPECT_NE(refusal->find(c.says), std::string::npos) << *refusal;
    EXPECT_EQ(refusal->find('\n'), std::string::npos) << "one line";
    // The prefix takes 9 characters, which leaves 70 for the message.
    EXPECT_LE(refusal->size() + std::string("logsnip: ").size(), 79u) << "fits a row";
    // The first case passes a null pointer, which must throw as well.
    EXPECT_THROW(ReadControlSequences(c.term), std::runtime_error);
  }
}

}  // namespace
}  // namespace logsnip
