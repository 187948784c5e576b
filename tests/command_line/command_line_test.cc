// SPDX-License-Identifier: MIT
// Reading the command line: a table of argument lists and what they ask
// for, or the line of bad usage they get.
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace logsnip {
namespace {

// Checks ParseCommandLine with a table of argument lists, each row giving the action, options or
// error line expected, then holds the help text, the manual page and the parser against each
// other. The rows run through one parameterized test, with Today as a fixed clock. For the texts,
// HelpOptions and ManualPageOptions reduce two different layouts to sets of option tags, so that
// order and spacing do not count. One more test gives each option of the help back to the parser,
// which ties what is documented to what is accepted.
struct ParseCase {
  const char* what;
  // These are views, not copies, and the rows outlive the expression that builds them. String
  // literals are fine here because they last as long as the program; a view of a temporary
  // std::string would dangle by the time the test runs.
  std::vector<std::string_view> arguments;
  CommandLine::Action action;
  UnattendedOptions options;  // for kRun and kList
  std::string error{};        // for kUsage
};

// GoogleTest finds this overload by the argument's type and uses it wherever it prints the
// parameter. Without it a failure would show the row as a dump of the struct's bytes instead of
// its name.
void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.what;
}

// Builds the options a row expects. The default arguments are the values expected when an option
// is not given: no flags, an empty directory and a wait of 10 seconds, so a row names only what
// differs. The arguments go by position, which means that a row reaching `wait` has to spell out
// the three flags and the directory before it. The derived fields final_date, last_day and
// saved_field are not set here; the test works them out itself.
UnattendedOptions Run(std::string date, std::string saved, bool on_or_before = false,
                      bool dry_run = false, bool replace = false, std::string directory = "",
                      std::chrono::seconds wait = std::chrono::seconds(10), bool quiet = false) {
  UnattendedOptions options;
  options.date = std::move(date);
  options.on_or_before = on_or_before;
  options.saved = std::move(saved);
  options.dry_run = dry_run;
  options.replace = replace;
  options.directory = std::move(directory);
  options.wait = wait;
  options.quiet = quiet;
  return options;
}

// The day the table's runs take for today.
CalendarDate Today() {
  // Year, month, day: January 3, 2027. Several rows lean on this exact day: 01-03-27 is accepted
  // for --on-or-before, 01-04-27 is refused, and two refusals quote the date in words. Changing it
  // means changing those rows too.
  return {2027, 1, 3};
}

// Adds nothing to the base; it exists to give the TEST_P below and its table a suite to belong to.
class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

// Runs once for each row. The comparison goes from coarse to fine: first the action, then the
// error line or the options, then the values derived from the date and the name.
TEST_P(ParseCommandLineTest, ReadsWhatTheArgumentsAskFor) {
  const ParseCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments, Today);
  // Stops the row at a wrong action, since the fields below would then say nothing useful. The
  // casts make a failure print plain numbers, and the streamed error tells why a line expected to
  // run was refused.
  ASSERT_EQ(static_cast<int>(line.action), static_cast<int>(c.action)) << line.error;
  if (c.action == CommandLine::Action::kUsage) {
    EXPECT_EQ(line.error, c.error);
  }
  // Help, version and bad usage end here: their rows carry an empty `options`, and what the parser
  // leaves in its own for them is not part of what is checked.
  if (c.action != CommandLine::Action::kRun && c.action != CommandLine::Action::kList) return;
  EXPECT_EQ(line.options.date, c.options.date);
  EXPECT_EQ(line.options.on_or_before, c.options.on_or_before);
  EXPECT_EQ(line.options.saved, c.options.saved);
  EXPECT_EQ(line.options.dry_run, c.options.dry_run);
  EXPECT_EQ(line.options.replace, c.options.replace);
  EXPECT_EQ(line.options.directory, c.options.directory);
  EXPECT_EQ(line.options.wait, c.options.wait);
  EXPECT_EQ(line.options.quiet, c.options.quiet);
  // A list has neither a date nor a saved name, as its rows show with Run("", ""), so there is
  // nothing to hand to CheckSplit.
  if (c.action != CommandLine::Action::kRun) return;
  // The checked values that the job takes as they are.
  UnattendedOptions checked;
  // The input is the row's expected values, not those of the parsed line, so a wrong date or name
  // in the line cannot agree with itself. This is an ASSERT because `checked` is used below and
  // holds something meaningful only when the check succeeds.
  ASSERT_TRUE(CheckSplit(c.options.date, c.options.on_or_before, c.options.saved, &checked));
  // One exact day is expected only with --date; with --on-or-before the field has to stay empty.
  // The test covers both directions, so a final_date that is set when it should not be fails as
  // well.
  EXPECT_EQ(line.options.final_date.has_value(), !c.options.on_or_before);
  if (line.options.final_date) {
    // The text must be the date as typed, blanks included: the row with " 1-05-87" expects that
    // leading blank back, not "01-05-87".
    EXPECT_EQ(line.options.final_date->text(), c.options.date);
  }
  EXPECT_EQ(line.options.last_day, checked.last_day);
  EXPECT_EQ(line.options.saved_field, checked.saved_field);
}

// Passes a converter as the third argument, which the table's test leaves out, and expects the
// parser to use it for the name before the name is checked and stored.
TEST(ParseCommandLineTest, TheSavedNameComesFromTheLocale) {
  // Latin-1 as a locale: the byte 0xE9 is "é".
  const auto from_latin1 = [](std::string_view text) {
    std::string utf8;
    // Only the one byte is translated; other characters pass through unchanged, which is enough
    // for this name. Both sides of the comparison are plain char, so it holds whether char is
    // signed or not.
    for (char c : text) utf8 += c == '\xe9' ? std::string("é") : std::string(1, c);
    return utf8;
  };
  // The point ends the hex escape: "\xe9" followed by a letter from a to f or a digit would be
  // read as one longer escape.
  const std::vector<std::string_view> arguments = {"--date", "12-15-87", "--saved", "caf\xe9.log"};
  const CommandLine line = ParseCommandLine(arguments, Today, from_latin1);
  ASSERT_EQ(static_cast<int>(line.action), static_cast<int>(CommandLine::Action::kRun))
      << line.error;
  // The expected name is in UTF-8, where "é" takes two bytes, so the result is one byte longer
  // than the argument. Keeping the byte 0xE9 would fail here.
  EXPECT_EQ(line.options.saved, "café.log");
}

// The clock is read only where a date is checked against it, so that a
// --date run reads no time zone.
TEST(ParseCommandLineTest, AsksForTodayOnlyForAnOnOrBeforeDate) {
  // Captured by reference, so calls made inside the parser show up here. The count is not reset
  // between the two runs: 0 after the first and 1 after the second together mean that the second
  // run asked exactly once.
  int asked = 0;
  const auto today = [&asked] {
    ++asked;
    return Today();
  };
  const std::vector<std::string_view> by_date = {"--date", "12-15-87", "--saved", "x"};
  EXPECT_EQ(static_cast<int>(ParseCommandLine(by_date, today).action),
            static_cast<int>(CommandLine::Action::kRun));
  EXPECT_EQ(asked, 0);
  const std::vector<std::string_view> on_or_before = {"--on-or-before", "12-15-87", "--saved", "x"};
  EXPECT_EQ(static_cast<int>(ParseCommandLine(on_or_before, today).action),
            static_cast<int>(CommandLine::Action::kRun));
  EXPECT_EQ(asked, 1);
}

using Action = CommandLine::Action;

// Each row holds a name, the arguments, the expected action, the expected options and, for bad
// usage, the whole error line. The lambda at the end makes the row's name part of the test's name,
// so names must be unique and made of letters, digits and underscores, or GoogleTest refuses them.
// Rows that combine several mistakes pin down which one is reported: {"--force", "now", "--date"}
// expects the complaint about --force, while {"--bogus", "--help"} expects help and no complaint.
// The error lines are compared in full, so rewording a message means editing its rows.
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
        ParseCase{"AnEmptyName",
                  {"--date", "12-15-87", "--saved", ""},
                  Action::kUsage,
                  {},
                  "--saved: needs the name of the saved CALLERS file, not an empty one"},
        ParseCase{"AHiddenName",
                  {"--date", "12-15-87", "--saved", ".hidden"},
                  Action::kUsage,
                  {},
                  ".hidden: a name does not start with a point; see FILE NAMES in logsnip(1) "
                  "(error 64)"},
        ParseCase{"TwoPoints",
                  {"--date", "12-15-87", "--saved", "a.b.c"},
                  Action::kUsage,
                  {},
                  "a.b.c: a name is at most 8 characters, a point and 3 more, with one point at "
                  "most; see FILE NAMES in logsnip(1) (error 64)"},
        ParseCase{"APathElsewhere",
                  {"-C", "/srv/bbs", "--date", "12-15-87", "--saved", "/srv/archive/a.log"},
                  Action::kUsage,
                  {},
                  "/srv/archive/a.log: a name holds no \"/\": to save in /srv/archive, set "
                  "LOGSNIP_DRIVE_A=/srv/archive and give --saved A:a.log (error 64)"},
        ParseCase{"APathInTheLogsFolder",
                  {"-C", "/srv/bbs", "--date", "12-15-87", "--saved", "/srv/bbs/a.log"},
                  Action::kUsage,
                  {},
                  "/srv/bbs/a.log: a name holds no \"/\": the saved file goes in the log's folder "
                  "by its name alone, --saved a.log (error 64)"},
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
        ParseCase{"AbbreviatedLongOptions",
                  {"--dat", "12-15-87", "--sav=x", "--dry", "--rep"},
                  Action::kRun,
                  Run("12-15-87", "x", false, true, true)},
        ParseCase{"AbbreviatedOnOrBefore",
                  {"--on-or=12-15-87", "--s", "x"},
                  Action::kRun,
                  Run("12-15-87", "x", true)},
        ParseCase{"AmbiguousAbbreviation",
                  {"--d", "12-15-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--d: ambiguous option: could be --date, --dry-run"},
        ParseCase{"AmbiguousAbbreviationWithAValue",
                  {"--d=12-15-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--d: ambiguous option: could be --date, --dry-run"},
        ParseCase{"UnknownLongOptionWithAValue",
                  {"--force=yes"},
                  Action::kUsage,
                  {},
                  "--force=yes: unknown option (see logsnip --help)"},
        ParseCase{"ValueForAnOptionThatTakesNone",
                  {"--date", "12-15-87", "--saved", "x", "--dry=yes"},
                  Action::kUsage,
                  {},
                  "--dry-run: takes no value"},
        ParseCase{"ShortHelp", {"-h"}, Action::kHelp, {}, ""},
        ParseCase{"ShortVersion", {"-V", "--bogus"}, Action::kVersion, {}, ""},
        ParseCase{"AbbreviatedHelp", {"--he"}, Action::kHelp, {}, ""},
        ParseCase{"TheFirstOfHelpAndVersionWins", {"-V", "--help"}, Action::kVersion, {}, ""},
        ParseCase{"HelpInAClusterOfShortOptions", {"-Vh"}, Action::kVersion, {}, ""},
        ParseCase{"HelpWhereADateWasDue", {"--date", "--help"}, Action::kHelp, {}, ""},
        ParseCase{"DashDashEndsTheOptions",
                  {"--date", "12-15-87", "--", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--saved: unexpected argument (see logsnip --help)"},
        ParseCase{"DashDashAtTheEnd",
                  {"--date", "12-15-87", "--saved", "x", "--"},
                  Action::kRun,
                  Run("12-15-87", "x")},
        ParseCase{"ALoneDashIsAnArgument",
                  {"--date", "12-15-87", "--saved", "x", "-"},
                  Action::kUsage,
                  {},
                  "-: unexpected argument (see logsnip --help)"},
        ParseCase{"TheFirstBadUsageIsReported",
                  {"--force", "now", "--date"},
                  Action::kUsage,
                  {},
                  "--force: unknown option (see logsnip --help)"},
        ParseCase{"DateFollowedByAnOption",
                  {"--date", "--saved", "a.log"},
                  Action::kUsage,
                  {},
                  "--date: needs a date MM-DD-YY"},
        ParseCase{"DirectoryFollowedByAnOption",
                  {"-C", "--date", "12-15-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "-C: needs a folder"},
        ParseCase{"SavedFollowedByAnOption",
                  {"--date", "12-15-87", "--saved", "--dry-run"},
                  Action::kUsage,
                  {},
                  "--saved: needs the name of the saved CALLERS file"},
        ParseCase{"AbbreviationFollowedByAnOption",
                  {"--on", "-C", "dir", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--on-or-before: needs a date MM-DD-YY"},
        ParseCase{"DirectoryAtTheEnd",
                  {"--date", "12-15-87", "--saved", "x", "-C"},
                  Action::kUsage,
                  {},
                  "-C: needs a folder"},
        ParseCase{"ValuesThatStartWithADashJoined",
                  {"--saved=-x", "-C-dir", "--date=12-15-87"},
                  Action::kRun,
                  Run("12-15-87", "-x", false, false, false, "-dir")},
        ParseCase{"ALoneDashIsAValue",
                  {"--date", "12-15-87", "--saved", "x", "-C", "-"},
                  Action::kRun,
                  Run("12-15-87", "x", false, false, false, "-")},
        ParseCase{"ShortOptionUnknownBeforeAValue",
                  {"-xC", "dir"},
                  Action::kUsage,
                  {},
                  "-x: unknown option (see logsnip --help)"},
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
        ParseCase{"YearOfDigitsForDate",
                  {"--date", "12-15-xx", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--date: \"12-15-xx\" does not end in a two-digit year"},
        ParseCase{"MonthOutOfRange",
                  {"--date", "13-01-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--date: \"13-01-87\" is not a date MM-DD-YY"},
        ParseCase{"DayTheMonthLacks",
                  {"--date", "02-31-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--date: \"02-31-87\" is no day: February 1987 has 28 days"},
        ParseCase{"NoLeapDay",
                  {"--on-or-before", "02-29-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--on-or-before: \"02-29-87\" is no day: February 1987 has 28 days"},
        ParseCase{"LeapDay",
                  {"--on-or-before", "02-29-88", "--saved", "x"},
                  Action::kRun,
                  Run("02-29-88", "x", true)},
        ParseCase{"AprilHasThirty",
                  {"--date", "04-31-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--date: \"04-31-87\" is no day: April 1987 has 30 days"},
        ParseCase{"DayReadAsTheDateCheckReadsIt",
                  {"--date", "02- 9-87", "--saved", "x"},
                  Action::kRun,
                  Run("02- 9-87", "x")},
        ParseCase{"OnOrBeforeToday",
                  {"--on-or-before", "01-03-27", "--saved", "x"},
                  Action::kRun,
                  Run("01-03-27", "x", true)},
        ParseCase{"OnOrBeforeTomorrow",
                  {"--on-or-before", "01-04-27", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--on-or-before: \"01-04-27\" is January 4, 2027, after today (January 3, "
                  "2027): two-digit years 00-68 are 2000-2068; check the year"},
        ParseCase{"OnOrBeforeAMistypedYear",
                  {"--on-or-before", "11-30-62", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--on-or-before: \"11-30-62\" is November 30, 2062, after today (January 3, "
                  "2027): two-digit years 00-68 are 2000-2068; check the year"},
        ParseCase{"OnOrBeforeLastCentury",
                  {"--on-or-before", "12-31-99", "--saved", "x"},
                  Action::kRun,
                  Run("12-31-99", "x", true)},
        ParseCase{"ADateAfterTodayIsOnlyNotFound",
                  {"--date", "11-30-62", "--saved", "x"},
                  Action::kRun,
                  Run("11-30-62", "x")},
        ParseCase{"YearOfDigitsForOnOrBefore",
                  {"--on-or-before", "01-05-xy", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--on-or-before: \"01-05-xy\" does not end in a two-digit year"},
        ParseCase{"BadName",
                  {"--date", "12-15-87", "--saved", "A.B.X"},
                  Action::kUsage,
                  {},
                  "A.B.X: a name is at most 8 characters, a point and 3 more, with one point at "
                  "most; see "
                  "FILE NAMES in logsnip(1) (error 64)"},
        ParseCase{
            "DeviceName",
            {"--date", "12-15-87", "--saved", "LPT1:"},
            Action::kUsage,
            {},
            "LPT1:: a name has at most one letter before a \":\", its drive (A: to Y:, or @: for "
            "the current folder); see FILE NAMES in logsnip(1) (error 64)"},
        ParseCase{"EmptyDirectory",
                  {"-C", "", "--date", "12-15-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "-C: needs a folder"},
        ParseCase{"NameCutTo8And3",
                  {"--date", "12-15-87", "--saved", "archive_2026_12.txt"},
                  Action::kUsage,
                  {},
                  "archive_2026_12.txt: would be created as \"archive_.202\": a name has up to 8 "
                  "characters, then a point and up to 3 more (see FILE NAMES in logsnip(1))"},
        ParseCase{"NameRunningOnIntoItsExtension",
                  {"--date", "12-15-87", "--saved", "a:abcdefghij"},
                  Action::kUsage,
                  {},
                  "a:abcdefghij: would be created as \"a:abcdefgh.ij\": a name has up to 8 "
                  "characters, then a point and up to 3 more (see FILE NAMES in logsnip(1))"},
        ParseCase{"NameEndingInAPoint",
                  {"--date", "12-15-87", "--saved", "dec87."},
                  Action::kUsage,
                  {},
                  "dec87.: would be created as \"dec87\": a name ends in no point or blank (see "
                  "FILE NAMES in logsnip(1))"},
        ParseCase{"NameEndingInABlank",
                  {"--date", "12-15-87", "--saved", "dec87.log "},
                  Action::kUsage,
                  {},
                  "dec87.log : would be created as \"dec87.log\": a name ends in no point or "
                  "blank (see FILE NAMES in logsnip(1))"},
        ParseCase{"NameOfTheCodePage",
                  {"--date", "12-15-87", "--saved", "A:café.log"},
                  Action::kRun,
                  Run("12-15-87", "A:café.log")},
        ParseCase{"NameOutsideTheCodePage",
                  {"--date", "12-15-87", "--saved", "a€.log"},
                  Action::kUsage,
                  {},
                  "a€.log: \"€\" is no character of the code page of names (see FILE NAMES in "
                  "logsnip(1))"},
        ParseCase{"NameOfNoText",
                  {"--date", "12-15-87", "--saved", "a\xff.log"},
                  Action::kUsage,
                  {},
                  "a\\377.log: is no text in the locale's character set"},
        ParseCase{
            "NameWithDel",
            {"--date", "12-15-87", "--saved", "a\x7f.log"},
            Action::kUsage,
            {},
            "a\\177.log: a name holds no control characters; see FILE NAMES in logsnip(1) (error "
            "64)"},
        ParseCase{"NameWithTerminalControls",
                  {"--date", "12-15-87", "--saved", "a\nb\x1b[2J\\.log"},
                  Action::kUsage,
                  {},
                  "a\\nb\\033[2J\\\\.log: a name holds no control characters; see FILE NAMES in "
                  "logsnip(1) (error 64)"},
        ParseCase{"ArgumentWithTerminalControls",
                  {"--date", "12-15-87", "--saved", "x", "\x1b]0;owned\a"},
                  Action::kUsage,
                  {},
                  "\\033]0;owned\\a: unexpected argument (see logsnip --help)"},
        ParseCase{"DateWithTerminalControls",
                  {"--date", "\x1b[2J\r", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--date: \"\\033[2J\\r\" is not a date MM-DD-YY"},
        ParseCase{"Wait",
                  {"--date", "12-15-87", "--saved", "x", "--replace", "--wait=0"},
                  Action::kRun,
                  Run("12-15-87", "x", false, false, true, "", std::chrono::seconds(0))},
        ParseCase{"Quiet",
                  {"--date", "12-15-87", "--saved", "x", "--quiet", "--replace"},
                  Action::kRun,
                  Run("12-15-87", "x", false, false, true, "", std::chrono::seconds(10), true)},
        ParseCase{
            "QuietAbbreviatedAndShort",
            {"--qu", "--date", "12-15-87", "--saved", "x", "-qC/srv/bbs"},
            Action::kRun,
            Run("12-15-87", "x", false, false, false, "/srv/bbs", std::chrono::seconds(10), true)},
        ParseCase{"ShortDryRun",
                  {"-n", "--date", "12-15-87", "--saved", "x"},
                  Action::kRun,
                  Run("12-15-87", "x", false, true)},
        ParseCase{"QuietTakesNoValue",
                  {"--date", "12-15-87", "--saved", "x", "--quiet=yes"},
                  Action::kUsage,
                  {},
                  "--quiet: takes no value"},
        ParseCase{"QuietWithDryRun",
                  {"--date", "12-15-87", "--saved", "x", "--quiet", "--dry-run"},
                  Action::kUsage,
                  {},
                  "--quiet: not with --dry-run: the two ask for opposite things (a dry run's "
                  "report is its output)"},
        ParseCase{"DryRunWithQuietInACluster",
                  {"-nq", "--date", "12-15-87", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--quiet: not with --dry-run: the two ask for opposite things (a dry run's "
                  "report is its output)"},
        ParseCase{"QuietWithDryRunBeforeALaterBadUsage",
                  {"-q", "-n", "--force"},
                  Action::kUsage,
                  {},
                  "--quiet: not with --dry-run: the two ask for opposite things (a dry run's "
                  "report is its output)"},
        ParseCase{"HelpWinsOverQuietWithDryRun", {"-qn", "-h"}, Action::kHelp, {}, ""},
        ParseCase{"WaitOfNoNumber",
                  {"--date", "12-15-87", "--saved", "x", "--wait", "5s"},
                  Action::kUsage,
                  {},
                  "--wait: \"5s\" is not a whole number of seconds from 0 to 86400"},
        ParseCase{"List", {"--list"}, Action::kList, Run("", "")},
        ParseCase{"ListInAFolder",
                  {"-C", "/srv/bbs", "--list"},
                  Action::kList,
                  Run("", "", false, false, false, "/srv/bbs")},
        ParseCase{"ListAbbreviated",
                  {"--li", "-C/srv/bbs"},
                  Action::kList,
                  Run("", "", false, false, false, "/srv/bbs")},
        ParseCase{"ListWithADate",
                  {"--list", "--date", "12-15-87"},
                  Action::kUsage,
                  {},
                  "--date: does not go with --list, which takes only -C DIR"},
        ParseCase{"ListAfterASplit",
                  {"--on-or-before", "12-15-87", "--saved", "x", "--list"},
                  Action::kUsage,
                  {},
                  "--on-or-before: does not go with --list, which takes only -C DIR"},
        ParseCase{"ListWithSaved",
                  {"--list", "--saved", "x"},
                  Action::kUsage,
                  {},
                  "--saved: does not go with --list, which takes only -C DIR"},
        ParseCase{"ListWithDryRun",
                  {"--list", "--dry-run"},
                  Action::kUsage,
                  {},
                  "--dry-run: does not go with --list, which takes only -C DIR"},
        ParseCase{"ListWithTheShortDryRun",
                  {"--list", "-n"},
                  Action::kUsage,
                  {},
                  "--dry-run: does not go with --list, which takes only -C DIR"},
        ParseCase{"ListWithQuiet",
                  {"-q", "--list"},
                  Action::kUsage,
                  {},
                  "--quiet: does not go with --list, which takes only -C DIR"},
        ParseCase{"ListWithReplace",
                  {"--replace", "--list"},
                  Action::kUsage,
                  {},
                  "--replace: does not go with --list, which takes only -C DIR"},
        ParseCase{"ListWithWait",
                  {"--list", "--wait", "5"},
                  Action::kUsage,
                  {},
                  "--wait: does not go with --list, which takes only -C DIR"},
        ParseCase{"ListWithABadDateIsRefusedForTheList",
                  {"--list", "--date", "13-01-87"},
                  Action::kUsage,
                  {},
                  "--date: does not go with --list, which takes only -C DIR"},
        ParseCase{"ListTwice", {"--list", "--list"}, Action::kUsage, {}, "--list: given twice"},
        ParseCase{"ListWithAValue", {"--list=yes"}, Action::kUsage, {}, "--list: takes no value"},
        ParseCase{"ListWithAnOperand",
                  {"--list", "callers"},
                  Action::kUsage,
                  {},
                  "callers: unexpected argument (see logsnip --help)"},
        ParseCase{"HelpWinsOverList", {"--list", "--date", "x", "--help"}, Action::kHelp, {}, ""},
        ParseCase{"WaitOfMoreThanADay",
                  {"--date", "12-15-87", "--saved", "x", "--wait", "86401"},
                  Action::kUsage,
                  {},
                  "--wait: \"86401\" is not a whole number of seconds from 0 to 86400"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// The options as the help text and the manual page's OPTIONS list them,
// each with its value's name: "--date MM-DD-YY", "-h", "--help".
using OptionList = std::set<std::string>;

// The lines of `text` from the line that is `from` up to the next line
// that starts with `to`.
std::vector<std::string> Section(const std::string& text, std::string_view from,
                                 std::string_view to) {
  // Returns the lines between the two headings, with neither heading among them. The result is
  // empty when no line equals `from`, and runs to the end of the text when no later line starts
  // with `to`.
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // The three steps have to keep this order. With ".SH OPTIONS" as `from` and ".SH " as `to`,
    // the opening line also matches the closing prefix; because `inside` is set only after the
    // other two tests, that line neither ends the section at once nor lands in the result.
    if (inside && line.starts_with(to)) break;
    if (inside) lines.push_back(line);
    // The whole line has to match here, while the end needs only a prefix: a section starts at one
    // known heading and stops at whichever comes next.
    if (line == from) inside = true;
  }
  return lines;
}

// A tag such as "-h, --help" or "--date MM-DD-YY" as its options.
void AddTag(std::string_view tag, OptionList& options) {
  // For "-h, --help" the first separator is at 2, which gives "-h" and moves the start to 4; no
  // further separator is found, so the second piece runs to the end at 10 and gives "--help". The
  // start then becomes 12, past the end, and the loop stops. An empty tag adds nothing.
  for (std::size_t start = 0; start < tag.size();) {
    // A failed search gives npos, the largest value of its type, which the minimum turns into the
    // end of the tag.
    const std::size_t end = std::min(tag.find(", ", start), tag.size());
    // The set owns strings, so the piece is copied and `tag` need not outlive the call. A piece
    // already in the set is not added again.
    options.emplace(tag.substr(start, end - start));
    start = end + 2;
  }
}

// The help text's option lines: two blanks, the tag, two blanks or more.
OptionList HelpOptions() {
  OptionList options;
  std::istringstream in(UsageText());
  for (std::string line; std::getline(in, line);) {
    // The dash has to be the third character. Usage lines, blank lines and descriptions continued
    // with a deeper indent are passed over.
    if (!line.starts_with("  -")) continue;
    // Searching from 2 skips the indent, which is itself two blanks. In "  -h, --help  Text" the
    // next double blank is at 12, so the tag is the 10 characters "-h, --help". The single blank
    // inside "--date MM-DD-YY" does not end a tag. On a line with no double blank after the tag
    // the count is huge, and substr cuts it to the rest of the line.
    AddTag(std::string_view(line).substr(2, line.find("  ", 2) - 2), options);
  }
  return options;
}

// A troff line of a font macro (.B, .BI, .BR, ...) as the text it shows:
// the arguments, quoted or not, side by side ("\-" is "-"); the one-font
// macros .B and .I put a blank between them.
std::string TroffText(const std::string& line) {
  // The first word is taken for the macro and dropped whatever it is, so only macro lines belong
  // here. A line without a blank, such as a macro with no arguments, gives npos; the loop below is
  // then never entered and the text is empty.
  const std::size_t macro_end = line.find(' ');
  // A blank at 2 means a point and one letter, as in ".B"; ".BR" and ".BI" have theirs at 3.
  const bool one_font = macro_end == 2;
  std::string text;
  bool first = true;
  // Traced for .BR \-h ", " \-\-help: the three arguments are \-h, then a comma and a blank, then
  // \-\-help. Joined without blanks and with the escapes replaced they become "-h, --help", the
  // form that AddTag splits and the help text uses.
  for (std::size_t at = macro_end; at < line.size();) {
    while (at < line.size() && line[at] == ' ') ++at;
    // Blanks at the end of the line lead here. Without this exit they would count as one more,
    // empty argument, and a one-font macro would get a blank at the end of its text.
    if (at >= line.size()) break;
    std::size_t end = 0;
    std::string argument;
    // Quotes let an argument hold blanks, as in "\-\-date " before a value's name. The quotes are
    // left out of the text and what is between them is kept as it stands; `end` then moves past
    // the closing one so that the next round does not read it as an opening quote.
    if (line[at] == '"') {
      end = line.find('"', at + 1);
      argument = line.substr(at + 1, end - at - 1);
      ++end;
    } else {
      // An unquoted argument ends at the next blank, or at the end of the line when it is the
      // last.
      end = std::min(line.find(' ', at), line.size());
      argument = line.substr(at, end - at);
    }
    // The blank goes in front of each argument but the first, so the text neither starts nor ends
    // with an added one. For the macros that alternate fonts nothing is added; their arguments
    // bring their own blanks in quotes.
    if (one_font && !first) text += ' ';
    text += argument;
    first = false;
    at = end;
  }
  // Done after joining, so quoted and unquoted arguments are treated alike. Each round searches
  // afresh from the start and makes the text one character shorter, so the loop comes to an end.
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  return text;
}

// Reads the whole page anew at each call. A page that cannot be opened raises no error here: the
// result is an empty string, its sections are empty, and the comparison with the help's options
// then fails as long as the help lists some.
std::string ManualPage() {
  // The macro has to give the path of the manual page's source as a string when this file is
  // compiled.
  std::ifstream in(LOGSNIP_MANUAL_PAGE);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tags of the manual page's OPTIONS: the line after each .TP.
OptionList ManualPageOptions() {
  OptionList options;
  const std::vector<std::string> lines = Section(ManualPage(), ".SH OPTIONS", ".SH ");
  // Written as i + 1 < size because size() - 1 would wrap around to a huge number for an empty
  // section. It also leaves out a .TP on the last line, which has no tag after it.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // Only the line right after .TP is a tag; the description that follows is passed over.
    // TroffText brings the tag to the help's spelling, so that equal options compare equal as
    // plain strings.
    if (lines[i] == ".TP") AddTag(TroffText(lines[i + 1]), options);
  }
  return options;
}

// The option names alone ("--date", "-C") that `text` holds.
std::set<std::string> OptionNames(const std::string& text) {
  // The first group takes the start of the text or one character that is no letter, digit or dash.
  // That keeps dashes inside words from looking like options: "MM-DD-YY" yields nothing, since
  // each dash follows a letter, and "--on-or-before" is found whole, not also as "-or". After the
  // first letter only small letters and dashes are taken, so "[-C DIR]" yields "-C". The
  // expression is static so that it is compiled once for all calls.
  static const std::regex kOption("(^|[^A-Za-z0-9-])(--?[A-Za-z][a-z-]*)");
  std::set<std::string> names;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), kOption);
       match != std::sregex_iterator(); ++match) {
    // Group 2 is the option alone; the full match may carry the character in front of it, such as
    // the "[" of "[-C".
    names.insert((*match)[2]);
  }
  return names;
}

// The same for tags that are already split: the name is what comes before the first blank,
// "--date" for "--date MM-DD-YY", and the whole tag for "--help", where no blank is found.
std::set<std::string> OptionNames(const OptionList& options) {
  std::set<std::string> names;
  for (const std::string& tag : options) names.insert(tag.substr(0, tag.find(' ')));
  return names;
}

TEST(CommandLineTextTest, HelpAndManualPageListTheSameOptions) {
  const OptionList help = HelpOptions();
  // Compares whole tags, value names included, so an option whose value is called one thing in the
  // help and another in the manual page fails here although both list it.
  EXPECT_EQ(help, ManualPageOptions());
  // The manual page's SYNOPSIS shows every option, and the help's usage
  // lines none that it does not list.
  std::string synopsis;
  for (const std::string& line : Section(ManualPage(), ".SH SYNOPSIS", ".SH ")) {
    // The line end keeps neighbouring lines apart. Without it an option at the start of one line
    // would directly follow the last letter of the line before, and OptionNames would not see it.
    synopsis += TroffText(line) + "\n";
  }
  // Value names are left out, as the synopsis is running text and not a list of tags. Equality
  // works both ways: it also fails for an option that the synopsis shows and the help does not
  // list.
  EXPECT_EQ(OptionNames(synopsis), OptionNames(help)) << synopsis;
  // The usage lines are what stands before the first empty line of the help. Taking more would
  // bring in the option list itself, and the check below would compare that list with itself.
  const std::string usage = UsageText().substr(0, UsageText().find("\n\n"));
  for (const std::string& name : OptionNames(usage)) {
    EXPECT_TRUE(OptionNames(help).contains(name)) << name << " is in the usage only";
  }
}

// Builds for each tag the smallest command line that should be valid with it. One option at a time
// is added, so pairs that exclude each other, such as --quiet and --dry-run, do not meet.
TEST(CommandLineTextTest, EveryOptionOfTheHelpIsAccepted) {
  const OptionList help = HelpOptions();
  // With no tags the loop would check nothing and the test would pass. This also catches a change
  // to the help's layout that HelpOptions no longer recognizes.
  ASSERT_FALSE(help.empty());
  for (const std::string& tag : help) {
    const std::string name = tag.substr(0, tag.find(' '));
    // A name shorter than its tag means that something follows it, which is the value's name: 6
    // characters against 15 for "--date MM-DD-YY".
    const bool takes_value = name.size() < tag.size();
    // The needed options, less the one under test where it is one of them;
    // --list needs none and takes none of them.
    std::vector<std::string_view> arguments = {"--date", "12-15-87", "--saved", "x"};
    if (name == "--list") arguments.clear();
    // Either date option is refused beside the other or beside itself, so the first two arguments,
    // --date and its value, make way for the one under test.
    if (name == "--date" || name == "--on-or-before") {
      arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    // Keeps the first two arguments, the date, and drops --saved with its value, which would
    // otherwise be given twice.
    if (name == "--saved") arguments.resize(2);
    // The vector stores a view of `name`, which lives until the end of this round and so outlasts
    // the parser's call.
    arguments.push_back(name);
    if (takes_value) {
      // The value has to suit the option: --wait needs a whole number, --saved a valid name. The
      // date serves the rest, since it lies before Today for --on-or-before and is as good as
      // other non-empty text for the folder of -C.
      arguments.push_back(name == "--saved" ? "x" : name == "--wait" ? "5" : "12-15-87");
    }
    const CommandLine line = ParseCommandLine(arguments, Today);
    // Asks only that the usage is not refused, because the right action differs: -h and -V have
    // actions of their own, --list gives kList and the others kRun.
    EXPECT_NE(static_cast<int>(line.action), static_cast<int>(Action::kUsage))
        << tag << ": " << line.error;
  }
}

// Pins only the first and last words of both texts, so the help can change in between without
// touching this test. The line end matters because text that lacks one leaves the shell's prompt
// on the same line.
TEST(CommandLineTextTest, HelpAndVersionEndInALineEnd) {
  EXPECT_TRUE(UsageText().starts_with("Usage: logsnip\n"));
  EXPECT_TRUE(UsageText().ends_with("\n"));
  EXPECT_TRUE(VersionText().starts_with("logsnip "));
  EXPECT_TRUE(VersionText().ends_with("License: MIT.\n"));
}

}  // namespace
}  // namespace logsnip
