// SPDX-License-Identifier: MIT
// Typed text as the terminal delivers it: an escape sequence split by a
// slow link (ESCDELAY), a character that the program's character set
// cannot hold, and a terminal in a Latin-1 locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "run_fixture.h"
#include "temp_dir.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Call;

constexpr int kFieldStart = 50;  // the date's first column at row 15

class TypedTextTest : public RunTest {
 protected:
  void SetUp() override { WriteLog({Call("12-01-87"), Call("12-02-87")}); }

  // Waits for row 15 to hold the prompt and `text`, the cursor at `column`.
  bool WaitForField(std::string_view text, int column) {
    std::string row(kDatePrompt);
    row.append(text);
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) at -O3 on
    // a chain of operator+ that starts with a literal.
    std::string what = "\"";
    what.append(text).append("\" in the date field, the cursor at column ");
    what.append(std::to_string(column));
    return session().WaitFor(
        [&] {
          return session().RowTrimmed(15) == row && session().Cursor() == Position{15, column};
        },
        what);
  }

  // Ends the run at the date prompt with Ctrl-C.
  void Break() {
    session().Type(kCtrlCKey);
    ASSERT_TRUE(session().WaitForText(16, 1, "*Break*"));
    ExpectSavedFileNamed("");
    ExpectCleanExit();
  }
};

struct EscapeCase {
  const char* name;
  std::optional<std::string> escdelay;  // nullopt: unset (100 ms)
  bool one_key;                         // ESC and "[D" taken as Left
};

class EscapeDelayTest : public TypedTextTest, public ::testing::WithParamInterface<EscapeCase> {};

// "1", then ESC, then "[D" 250 ms later: within the delay it is the Left
// arrow (the cursor goes back over the "1"); past it, Esc (the field is
// blanked) and the text "[D".
TEST_P(EscapeDelayTest, ASplitSequenceIsOneKeyOnlyWithinTheDelay) {
  RunOptions options;
  if (GetParam().escdelay) options.environment = {{"ESCDELAY", *GetParam().escdelay}};
  Start(options);
  ASSERT_TRUE(ReachDatePrompt());
  session().Type("1" + std::string(kEscKey));
  ASSERT_TRUE(WaitForField("1", kFieldStart + 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  session().Type("[D");
  if (GetParam().one_key) {
    ASSERT_TRUE(WaitForField("1", kFieldStart));
  } else {
    ASSERT_TRUE(WaitForField("[D", kFieldStart + 2));
  }
  Break();
}

INSTANTIATE_TEST_SUITE_P(Delays, EscapeDelayTest,
                         ::testing::Values(EscapeCase{"Unset", std::nullopt, false},
                                           EscapeCase{"Long", "2000", true},
                                           EscapeCase{"Short", "50", false},
                                           EscapeCase{"NotANumber", "soon", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TypedTextTest, ACharacterTheProgramCannotHoldGetsTheToneAndIsNotTyped) {
  Start();
  ASSERT_TRUE(ReachDatePrompt());
  const int bells = session().BellCount();
  // The euro sign and an emoji have no place in the program's character
  // set; the e acute has.
  session().Type("1\u20ac2\U0001F600\u00e9");
  ASSERT_TRUE(WaitForField("12\u00e9", kFieldStart + 3));
  ASSERT_TRUE(session().WaitFor([&] { return session().BellCount() == bells + 2; },
                                "a tone for each of the two"));
  Break();
}

// A terminal in a Latin-1 locale: "é" typed as its one byte is taken as
// e acute and drawn back as that byte; a Latin-1 character the program's
// set lacks (the thorn) gets the tone.
TEST_F(TypedTextTest, ALatin1TerminalTypesAndGetsLatin1) {
  const TempDir locales;
  const std::string make = "localedef -i en_US -f ISO-8859-1 " +
                           locales.PathOf("en_US.ISO-8859-1").string() + " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make a Latin-1 locale";
  Start({.environment = {{"LOCPATH", locales.Path().string()}, {"LC_ALL", "en_US.ISO-8859-1"}}});
  ASSERT_TRUE(ReachDatePrompt());
  const int bells = session().BellCount();
  const std::size_t before = session().Transcript().size();
  session().Type("1\xe9\xfe");
  ASSERT_TRUE(session().WaitFor([&] { return session().BellCount() == bells + 1; },
                                "the tone for the thorn"));
  // The emulator reads UTF-8, so the bytes themselves are checked.
  ASSERT_TRUE(session().WaitFor(
      [&] { return session().Transcript().find("1\xe9", before) != std::string::npos; },
      "e acute sent back as its Latin-1 byte"));
  EXPECT_EQ(session().Transcript().find("\xc3\xa9", before), std::string::npos)
      << "and not as UTF-8";
  Break();
}

}  // namespace
}  // namespace logsnip::e2e
