// SPDX-License-Identifier: MIT
// Reading the command line: a table of argument lists and what they ask
// for, or the line of bad usage they get.
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace logsnip {
namespace {

struct ParseCase {
  const char* what;
  std::vector<std::string_view> arguments;
  CommandLine::Action action;
  UnattendedOptions options;  // for kRun
  std::string error{};        // for kUsage
};

void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.what;
}

UnattendedOptions Run(std::string date, std::string saved, bool on_or_before = false,
                      bool dry_run = false, bool replace = false, std::string directory = "") {
  return {std::move(date), on_or_before, std::move(saved), dry_run, replace, std::move(directory)};
}

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ReadsWhatTheArgumentsAskFor) {
  const ParseCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments);
  ASSERT_EQ(static_cast<int>(line.action), static_cast<int>(c.action)) << line.error;
  if (c.action == CommandLine::Action::kUsage) {
    EXPECT_EQ(line.error, c.error);
  }
  if (c.action != CommandLine::Action::kRun) return;
  EXPECT_EQ(line.options.date, c.options.date);
  EXPECT_EQ(line.options.on_or_before, c.options.on_or_before);
  EXPECT_EQ(line.options.saved, c.options.saved);
  EXPECT_EQ(line.options.dry_run, c.options.dry_run);
  EXPECT_EQ(line.options.replace, c.options.replace);
  EXPECT_EQ(line.options.directory, c.options.directory);
}

using Action = CommandLine::Action;

INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{"DateAndSaved",
                  {"--date", "12-15-87", "--saved", "dec87.log"},
                  Action::kRun,
                  Run("12-15-87", "dec87.log")},
        ParseCase{"WithEqualsSigns",
                  {"--saved=dec87.log", "--date=12-15-87"},
                  Action::kRun,
                  Run("12-15-87", "dec87.log")},
        ParseCase{"EveryOption",
                  {"-C", "/srv/bbs", "--on-or-before", "12-15-87", "--saved", "a:dec87.log",
                   "--dry-run", "--replace"},
                  Action::kRun,
                  Run("12-15-87", "a:dec87.log", true, true, true, "/srv/bbs")},
        ParseCase{"DirectoryJoined",
                  {"-C/srv/bbs", "--date", "12-15-87", "--saved", "x"},
                  Action::kRun,
                  Run("12-15-87", "x", false, false, false, "/srv/bbs")},
        ParseCase{"DateAsTypedWithABlank",
                  {"--date", " 1-05-87", "--saved", "x"},
                  Action::kRun,
                  Run(" 1-05-87", "x")},
        ParseCase{"AnEmptyNameIsAName",
                  {"--date", "12-15-87", "--saved", ""},
                  Action::kRun,
                  Run("12-15-87", "")},
        ParseCase{"HelpWinsAnywhere", {"--bogus", "--help"}, Action::kHelp, {}, ""},
        ParseCase{"VersionWinsAnywhere", {"--date", "x", "--version"}, Action::kVersion, {}, ""},
        ParseCase{"HelpAfterDashDashIsAnArgument",
                  {"--date", "12-15-87", "--saved", "x", "--", "--help"},
                  Action::kUsage,
                  {},
                  "--help: unexpected argument (see logsnip --help)"},
        ParseCase{"UnknownOption",
                  {"--force"},
                  Action::kUsage,
                  {},
                  "--force: unknown option (see logsnip --help)"},
        ParseCase{"ShortOptionUnknown",
                  {"-x"},
                  Action::kUsage,
                  {},
                  "-x: unknown option (see logsnip --help)"},
        ParseCase{"PrefixOfAnOptionIsUnknown",
                  {"--dat", "12-15-87"},
                  Action::kUsage,
                  {},
                  "--dat: unknown option (see logsnip --help)"},
        ParseCase{"Operand",
                  {"callers"},
                  Action::kUsage,
                  {},
                  "callers: unexpected argument (see logsnip --help)"},
        ParseCase{"DateWithoutValue",
                  {"--saved", "x", "--date"},
                  Action::kUsage,
                  {},
                  "--date: needs a date MM-DD-YY"},
        ParseCase{"SavedWithoutValue",
                  {"--date", "12-15-87", "--saved"},
                  Action::kUsage,
                  {},
                  "--saved: needs the name of the saved CALLERS file"},
        ParseCase{"DateTwice",
                  {"--date", "12-15-87", "--date", "12-16-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--date: given twice, or with --on-or-before"},
        ParseCase{"BothDates",
                  {"--date", "12-15-87", "--on-or-before", "12-16-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--on-or-before: given twice, or with --date"},
        ParseCase{"SavedTwice",
                  {"--date", "12-15-87", "--saved", "x", "--saved", "y"},
                  Action::kUsage,
                  {},
                  "--saved: given twice"},
        ParseCase{"NoDate",
                  {"--saved", "x"},
                  Action::kUsage,
                  {},
                  "--date: missing: give --date or --on-or-before"},
        ParseCase{"NoSaved",
                  {"--date", "12-15-87"},
                  Action::kUsage,
                  {},
                  "--saved: missing: give the name of the saved CALLERS file"},
        ParseCase{"DateOfSevenCharacters",
                  {"--date", "1-05-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--date: \"1-05-87\" is not a date MM-DD-YY"},
        ParseCase{"DayOutOfRange",
                  {"--on-or-before", "01-32-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--on-or-before: \"01-32-87\" is not a date MM-DD-YY"},
        ParseCase{"YearNotExaminedForDate",
                  {"--date", "01-05-xy", "--saved", "x"},
                  Action::kRun,
                  Run("01-05-xy", "x")},
        ParseCase{"YearOfDigitsForOnOrBefore",
                  {"--on-or-before", "01-05-xy", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--on-or-before: \"01-05-xy\" does not end in a two-digit year"},
        ParseCase{"BadName",
                  {"--date", "12-15-87", "--saved", "A.B.X"},
                  Action::kUsage,
                  {},
                  "A.B.X: Bad file name (error 64)"},
        ParseCase{"DeviceName",
                  {"--date", "12-15-87", "--saved", "LPT1:"},
                  Action::kUsage,
                  {},
                  "LPT1:: Bad file name (error 64)"},
        ParseCase{"EmptyDirectory",
                  {"-C", "", "--date", "12-15-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "-C: needs a folder"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST(CommandLineTextTest, HelpAndVersionEndInALineEnd) {
  EXPECT_TRUE(UsageText().starts_with("Usage: logsnip\n"));
  EXPECT_TRUE(UsageText().ends_with("\n"));
  EXPECT_TRUE(VersionText().starts_with("logsnip "));
  EXPECT_TRUE(VersionText().ends_with("License: MIT.\n"));
}

}  // namespace
}  // namespace logsnip
