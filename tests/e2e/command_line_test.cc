// SPDX-License-Identifier: MIT
// The command-line form as a script meets it: the built logsnip run with
// arguments, its standard streams on pipes, in a fresh folder. One row per
// exit status with its messages and the files it leaves, --help and
// --version, and the differential test: the same logs, dates and names
// through the interactive run in a pseudo-terminal and through the command
// line give byte-identical files and the same outcome.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "redirected_run.h"
#include "run_fixture.h"
#include "temp_dir.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Activity;
using logsnip::testing::BlankFiller;
using logsnip::testing::Call;
using logsnip::testing::Join;
using logsnip::testing::OutputFile;
using logsnip::testing::Record;
using logsnip::testing::TripleZero;
using logsnip::testing::ZeroFiller;

// Builds the string from the iterator range, not from a C string, so zero bytes in a log are kept
// and the length stays exact when files are compared.
std::string Text(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Runs logsnip with `arguments` in `dir`.
RedirectedRunResult RunIn(const TempDir& dir, std::vector<std::string> arguments,
                          std::vector<std::pair<std::string, std::string>> environment = {}) {
  // The two by-value parameters are moved into the options, so a caller can pass braced lists or a
  // shared constant and keep its own copy. Standard output and standard error come back separately
  // in the result.
  RedirectedRunOptions options;
  options.arguments = std::move(arguments);
  options.working_directory = dir.Path();
  options.environment = std::move(environment);
  return RunRedirected(options);
}

// A small log cut by 11-30-87 at record 3: saved records 1 to 3 (one
// filler dropped), the rest in callers.new.
const std::vector<std::string>& SmallLog() {
  // Built once, on the first call, so the case tables and the tests can take references into it
  // whenever they are evaluated. The tests index it from 0: [0] and [2] are what a cut at 11-30-87
  // saves, [3] and [4] what stays. That is two records of 64 bytes each, hence the "2 records, 128
  // bytes" in the expected reports.
  static const std::vector<std::string> log = {Call("11-29-87"), BlankFiller(), Call("11-30-87"),
                                               Activity(), Call("12-01-87")};
  return log;
}

// One row of the exit-status table. Output and error are compared byte for byte, so a changed word
// in a message has to be changed here too.
struct StatusCase {
  const char* what;
  std::vector<std::string> arguments;
  // The key "callers" works as a switch: its presence keeps the small log from being written, and
  // its value is not looked at. The other entries are written before the run and must hold the
  // same bytes after it.
  std::map<std::string, std::string> files_before;  // besides callers, unless "callers" is ""
  int status;
  std::string output;
  std::string error;
  // Compared as a vector, so the order counts. The lists stand in byte order: café.log comes
  // before callers because f sorts before l.
  std::vector<std::string> files_after;
};

// GoogleTest finds this overload through the type's namespace and prints the row's name in a
// failure, in place of a dump of the whole struct.
void PrintTo(const StatusCase& c, std::ostream* out) {
  *out << c.what;
}

class ExitStatusTest : public ::testing::TestWithParam<StatusCase> {};

// Sets up the folder from the row, runs the program once, then checks the status, both streams,
// the list of files and the contents of the files that were there before. The expectations do not
// stop at the first mismatch, so one failing row shows everything that differs.
TEST_P(ExitStatusTest, GivesItsStatusAndMessagesAndLeavesTheFilesItSays) {
  const StatusCase& c = GetParam();
  TempDir dir;
  const Bytes callers = Join(SmallLog());
  // Turned off by a "callers" entry in files_before. The same flag later skips the check of that
  // file's contents, since there is then no file to read.
  bool with_callers = true;
  for (const auto& [name, bytes] : c.files_before) {
    if (name == "callers") {
      with_callers = false;
      continue;
    }
    dir.WriteFile(name, bytes);
  }
  if (with_callers) dir.WriteFile("callers", Text(callers));
  const RedirectedRunResult result = RunIn(dir, c.arguments);
  EXPECT_EQ(result.status, ExitStatus::Exited(c.status));
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.error, c.error);
  EXPECT_EQ(dir.FileNames(), c.files_after);
  // Holds for the rows with --replace as well, because those find nothing to cut. A row in which
  // --replace really cuts the log would fail here and belongs in a test of its own.
  if (with_callers) {
    EXPECT_EQ(dir.ReadFile("callers"), Text(callers));
  }
  // Files that were in the way must survive unchanged, whether the run refused to write over them,
  // as in SavedExists, or accepted them as its own earlier work, as in DoneAgain.
  for (const auto& [name, bytes] : c.files_before) {
    if (name != "callers") {
      EXPECT_EQ(dir.ReadFile(name), bytes) << name << " changed";
    }
  }
}

// In these rows status 0 covers a split, a list, nothing to cut and a split already done; 1 is a
// date the log lacks; 2 a refused argument or name; 3 an output name that is taken; 4 no CALLERS
// file; 5 a drive or folder that cannot be used. The lambda at the end makes `what` part of the
// test's name, so it must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ExitStatusTest,
    ::testing::Values(
        StatusCase{"Done",
                   {"--date", "11-30-87", "--saved", "saved.log"},
                   {},
                   0,
                   "saved.log: 2 records, 128 bytes\ncallers.new: 2 records, 128 bytes\n",
                   "",
                   {"callers", "callers.new", "saved.log"}},
        StatusCase{"List",
                   {"--list"},
                   {},
                   0,
                   "11-29-87 1\n11-30-87 1\n12-01-87 1\nfirst 11-29-87\nlast 12-01-87\n"
                   "records 5\nfillers 1\nundated 0\n",
                   "",
                   {"callers"}},
        StatusCase{"ListWithADate",
                   {"--list", "--date", "11-30-87"},
                   {},
                   2,
                   "",
                   "logsnip: --date: does not go with --list, which takes only -C DIR\n",
                   {"callers"}},
        StatusCase{"ListWithoutCallers",
                   {"--list"},
                   {{"callers", ""}},
                   4,
                   "",
                   "logsnip: cannot open 'callers' for reading: No such file (error 53)\n",
                   {}},
        StatusCase{"QuietDone",
                   {"--quiet", "--date", "11-30-87", "--saved", "saved.log"},
                   {},
                   0,
                   "",
                   "",
                   {"callers", "callers.new", "saved.log"}},
        StatusCase{
            "QuietDateNotFound",
            {"-q", "--date", "01-01-99", "--saved", "saved.log"},
            {},
            1,
            "",
            "logsnip: callers: no record dated 01-01-99; the log's dates run from 11-29-87 to "
            "12-01-87\n",
            {"callers"}},
        StatusCase{
            "QuietSavedExists",
            {"-q", "--date", "11-30-87", "--saved", "saved.log"},
            {{"saved.log", "an old log"}},
            3,
            "",
            "logsnip: cannot create 'saved.log': File exists; logsnip writes over no file: move "
            "it away, or give --saved another name (error 58)\n",
            {"callers", "saved.log"}},
        StatusCase{"QuietWithDryRun",
                   {"-q", "-n", "--date", "11-30-87", "--saved", "saved.log"},
                   {},
                   2,
                   "",
                   "logsnip: --quiet: not with --dry-run: the two ask for opposite things (a dry "
                   "run's report is its output)\n",
                   {"callers"}},
        StatusCase{"DateNotFound",
                   {"--date", "01-01-99", "--saved", "saved.log"},
                   {},
                   1,
                   "",
                   "logsnip: callers: no record dated 01-01-99; the log's dates run from "
                   "11-29-87 to 12-01-87\n",
                   {"callers"}},
        // Nothing to archive yet is no failure: a note on standard output.
        StatusCase{"NoRecordOnOrBefore",
                   {"--on-or-before", "01-01-70", "--saved", "saved.log"},
                   {},
                   0,
                   "nothing to cut in callers: no record dated on or before 01-01-70; the log's "
                   "dates run from 11-29-87 to 12-01-87; nothing was created\n",
                   "",
                   {"callers"}},
        StatusCase{"QuietNoRecordOnOrBefore",
                   {"-q", "--on-or-before", "01-01-70", "--saved", "saved.log", "--replace"},
                   {},
                   0,
                   "",
                   "",
                   {"callers"}},
        StatusCase{"NoRecordOnOrBeforeOnceArchived",
                   {"--on-or-before", "11-28-87", "--saved", "saved.log", "--replace"},
                   {{"saved.log", "an earlier month"}},
                   0,
                   "nothing to cut in callers: no record dated on or before 11-28-87; the log's "
                   "dates run from 11-29-87 to 12-01-87; nothing was created, and saved.log is "
                   "there already from an earlier run\n",
                   "",
                   {"callers", "saved.log"}},
        // A split run again once it succeeded writes nothing, and says so.
        StatusCase{"DoneAgain",
                   {"--date", "11-30-87", "--saved", "saved.log"},
                   {{"saved.log", Text(OutputFile({SmallLog()[0], SmallLog()[2]}))},
                    {"callers.new", Text(OutputFile({SmallLog()[3], SmallLog()[4]}))}},
                   0,
                   "saved.log: there already, 2 records, 128 bytes\ncallers.new: there already, 2 "
                   "records, 128 bytes\n",
                   "",
                   {"callers", "callers.new", "saved.log"}},
        StatusCase{"UnknownOption",
                   {"--date", "11-30-87", "--saved", "saved.log", "--force"},
                   {},
                   2,
                   "",
                   "logsnip: --force: unknown option (see logsnip --help)\n",
                   {"callers"}},
        StatusCase{"MissingSaved",
                   {"--date", "11-30-87"},
                   {},
                   2,
                   "",
                   "logsnip: --saved: missing: give the name of the saved CALLERS file\n",
                   {"callers"}},
        StatusCase{"MissingDate",
                   {"--saved", "saved.log"},
                   {},
                   2,
                   "",
                   "logsnip: --date: missing: give --date or --on-or-before\n",
                   {"callers"}},
        StatusCase{"RefusedDate",
                   {"--date", "13-01-87", "--saved", "saved.log"},
                   {},
                   2,
                   "",
                   "logsnip: --date: \"13-01-87\" is not a date MM-DD-YY\n",
                   {"callers"}},
        StatusCase{"YearNotDigits",
                   {"--on-or-before", "01-05-xy", "--saved", "saved.log"},
                   {},
                   2,
                   "",
                   "logsnip: --on-or-before: \"01-05-xy\" does not end in a two-digit year\n",
                   {"callers"}},
        StatusCase{"DayTheMonthLacks",
                   {"--date", "02-31-87", "--saved", "saved.log"},
                   {},
                   2,
                   "",
                   "logsnip: --date: \"02-31-87\" is no day: February 1987 has 28 days\n",
                   {"callers"}},
        StatusCase{"BadName",
                   {"--date", "11-30-87", "--saved", "LPT1:"},
                   {},
                   2,
                   "",
                   "logsnip: LPT1:: a name has at most one letter before a \":\", its drive (A: to "
                   "Y:, or @: for the current folder); see FILE NAMES in logsnip(1) (error 64)\n",
                   {"callers"}},
        StatusCase{"NameTheHostCannotHold",
                   {"--date", "11-30-87", "--saved", "a/b"},
                   {},
                   2,
                   "",
                   "logsnip: a/b: a name holds no \"/\": to save in a, set LOGSNIP_DRIVE_A=a and "
                   "give --saved A:b (error 64)\n",
                   {"callers"}},
        StatusCase{"NameTheRulesWouldChange",
                   {"--date", "11-30-87", "--saved", "archive_2026_12.txt"},
                   {},
                   2,
                   "",
                   "logsnip: archive_2026_12.txt: would be created as \"archive_.202\": a name "
                   "has up to 8 characters, then a point and up to 3 more (see FILE NAMES in "
                   "logsnip(1))\n",
                   {"callers"}},
        StatusCase{"NameOutsideTheCodePage",
                   {"--date", "11-30-87", "--saved", "a€.log"},
                   {},
                   2,
                   "",
                   "logsnip: a€.log: \"€\" is no character of the code page of names (see FILE "
                   "NAMES in logsnip(1))\n",
                   {"callers"}},
        StatusCase{"AccentedName",
                   {"--date", "11-30-87", "--saved", "café.log"},
                   {},
                   0,
                   "café.log: 2 records, 128 bytes\ncallers.new: 2 records, 128 bytes\n",
                   "",
                   {"café.log", "callers", "callers.new"}},
        StatusCase{"AccentedNameExists",
                   {"--date", "11-30-87", "--saved", "café.log"},
                   {{"café.log", "an old log"}},
                   3,
                   "",
                   "logsnip: cannot create 'café.log': File exists; logsnip writes over no file: "
                   "move it away, or give --saved another name (error 58)\n",
                   {"café.log", "callers"}},
        StatusCase{"StrayArgument",
                   {"--date", "11-30-87", "--saved", "saved.log", "now"},
                   {},
                   2,
                   "",
                   "logsnip: now: unexpected argument (see logsnip --help)\n",
                   {"callers"}},
        StatusCase{
            "SavedExists",
            {"--date", "11-30-87", "--saved", "SAVED.LOG"},
            {{"saved.log", "an old log"}},
            3,
            "",
            "logsnip: cannot create 'SAVED.LOG': 'saved.log' has that name in another letter case; "
            "logsnip writes over no file: move it away, or give --saved another name (error 58)\n",
            {"callers", "saved.log"}},
        StatusCase{"SavedIsTheNewCallersFile",
                   {"--date", "11-30-87", "--saved", "CALLERS.NEW"},
                   {},
                   3,
                   "",
                   "logsnip: CALLERS.NEW: is the name of the new CALLERS file\n",
                   {"callers"}},
        StatusCase{"NewCallersExists",
                   {"--date", "11-30-87", "--saved", "saved.log"},
                   {{"callers.new", "an earlier new log"}},
                   3,
                   "",
                   "logsnip: cannot create 'callers.new': File exists; logsnip writes over no "
                   "file: move it away (error 58)\n",
                   {"callers", "callers.new"}},
        StatusCase{"NoCallers",
                   {"--date", "11-30-87", "--saved", "saved.log"},
                   {{"callers", ""}},
                   4,
                   "",
                   "logsnip: cannot open 'callers' for reading: No such file (error 53)\n",
                   {}},
        StatusCase{"DriveNotReady",
                   {"--date", "11-30-87", "--saved", "b:saved.log"},
                   {},
                   5,
                   "",
                   "logsnip: cannot use the name 'b:saved.log': its drive has no folder; set "
                   "LOGSNIP_DRIVE_B to the folder of drive B: (error 71)\n",
                   {"callers"}},
        StatusCase{
            "NoSuchFolder",
            {"-C", "no-such-folder", "--date", "11-30-87", "--saved", "saved.log"},
            {},
            5,
            "",
            "logsnip: cannot open folder 'no-such-folder': No such file or directory (error 71)\n",
            {"callers"}}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// The run takes today from the machine's clock: 12-31-68, the last day
// that a two-digit year names, is after today until that day.
TEST(CommandLineTest, AnOnOrBeforeDateAfterTodayIsRefused) {
  // The log is there and holds dates before the one given, so the refusal can come from nothing
  // but the date itself. Without the check such a run would cut at the last call of the log.
  TempDir dir;
  dir.WriteFile("callers", Text(Join(SmallLog())));
  const RedirectedRunResult result =
      RunIn(dir, {"--on-or-before", "12-31-68", "--saved", "saved.log"});
  EXPECT_EQ(result.status, ExitStatus::Exited(2));
  EXPECT_EQ(result.output, "");
  // The date in parentheses changes from day to day, so the message is matched as a pattern: a
  // month's name, a day of one or two digits and a year of four. The parentheses are escaped
  // because they are part of the text. regex_match needs the whole message to fit, so extra output
  // fails too.
  static const std::regex kRefusal(
      "logsnip: --on-or-before: \"12-31-68\" is December 31, 2068, after today "
      "\\([A-Z][a-z]+ [0-9]{1,2}, [0-9]{4}\\): two-digit years 00-68 are 2000-2068; check "
      "the year\n");
  EXPECT_TRUE(std::regex_match(result.error, kRefusal)) << result.error;
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
}

// The failures that a new user meets first: after the error table's text
// and number, what the system said about the path it refused, and a hint
// where one helps. Each starts from a folder that holds the small log as
// callers and is changed by `prepare`; some run as a user that permissions
// bind. In `error`, "{pid}" stands for the program's process number.
struct ExplainedFailureCase {
  const char* what;
  // A plain function pointer, so a lambda given here can capture nothing and gets the folder as
  // its argument. It is called for each case without a null check; a case with nothing to prepare
  // passes NoChange.
  void (*prepare)(const TempDir& dir);
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
  // Set where the failure comes from permission bits. The super-user is not bound by them, so such
  // a case run as root would succeed where the row expects a refusal.
  bool unprivileged;
  int status;
  // Not a regular expression: MessagePattern escapes the text, so parentheses and points can be
  // written as they appear in the message.
  std::string error;
  std::vector<std::string> files_after;
};

void PrintTo(const ExplainedFailureCase& c, std::ostream* out) {
  *out << c.what;
}

// `expected` as a pattern: its text exactly, "{pid}" any process number.
std::regex MessagePattern(const std::string& expected) {
  // The characters with a meaning of their own in an ECMAScript pattern. The messages are full of
  // them, such as the parentheses of "(error 70)", which unescaped would form a group and match
  // the text without its parentheses.
  static const std::regex kSpecial(R"([.^$|()\[\]{}*+?\\])");
  std::string pattern;
  const std::string pid = "{pid}";
  // The text is cut at each "{pid}" before it is escaped; escaping first would turn the mark into
  // "\{pid\}" and it would no longer be found. For "a.{pid}b" the mark is at 2, so "a." becomes
  // "a\." followed by "[0-9]+", `from` moves to 7, and the tail "b" is added after the loop.
  std::size_t from = 0;
  for (std::size_t at; (at = expected.find(pid, from)) != std::string::npos;
       from = at + pid.size()) {
    // In the replacement "$&" stands for the matched character, and the backslash before it is
    // copied as it is, so "(" becomes "\(".
    pattern += std::regex_replace(expected.substr(from, at - from), kSpecial, R"(\$&)") + "[0-9]+";
  }
  // The rest after the last mark, or the whole text when it has none.
  return std::regex(pattern + std::regex_replace(expected.substr(from), kSpecial, R"(\$&)"));
}

// A user whom permissions bind, and a copy of the program that it may run:
// the tests' own user, or nobody when they run as the super-user.
class UnprivilegedProgram {
 public:
  // Whether there is such a user.
  bool Available() const { return available_; }
  // Empty when the tests do not run as root; the program then runs as the tests' own user, whom
  // permissions bind already.
  std::optional<std::pair<uid_t, gid_t>> User() const { return user_; }
  std::string Program() const { return program_; }
  // Lets the user into `dir`.
  void Admit(const TempDir& dir) const {
    // Mode 0755 lets another user enter and read the folder but not write in it. An unprivileged
    // case can therefore not expect a new file when the tests run as root.
    if (user_) std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
  }

  // Leaves one of three states: not root, where the defaults of the members stand; root without a
  // user nobody, where Available() is false and the test skips itself; or root with nobody, where
  // the user's numbers and a copy of the program are ready.
  UnprivilegedProgram() {
    if (geteuid() != 0) return;
    // getpwnam returns a pointer into storage that a later call may overwrite, so the two numbers
    // are copied out and the pointer is not kept.
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
      available_ = false;
      return;
    }
    user_ = std::make_pair(nobody->pw_uid, nobody->pw_gid);
    // The built program may lie below a folder that nobody cannot enter, such as a home folder, so
    // the run uses a copy in a folder whose mode is set here.
    program_ = copy_.PathOf("logsnip").string();
    std::filesystem::copy_file(LogsnipBinary(), program_);
    // Starting the copy takes both permissions: search on its folder and execute on the file.
    // Opening one without the other would end in "Permission denied" before logsnip runs at all.
    std::filesystem::permissions(copy_.Path(), std::filesystem::perms(0755));
    std::filesystem::permissions(program_, std::filesystem::perms(0755));
  }

 private:
  // A member so that the copy's folder lasts as long as the object whose Program() gives its path.
  // The object must therefore outlive the run.
  TempDir copy_;
  bool available_ = true;
  std::optional<std::pair<uid_t, gid_t>> user_;
  // The built program itself, replaced by the path of the copy when the constructor picks nobody.
  std::string program_ = LogsnipBinary();
};

class ExplainedFailureTest : public ::testing::TestWithParam<ExplainedFailureCase> {};

// The order of the setup matters: the log is written, the other user is let in, and then the case
// spoils the folder. After the run the permissions are mended before the folder is looked at.
TEST_P(ExplainedFailureTest, SaysWhatTheSystemSaidAndWhatToDo) {
  const ExplainedFailureCase& c = GetParam();
  TempDir dir;
  dir.WriteFile("callers", Text(Join(SmallLog())));
  // Declared outside the block that uses it, because the copy it may hold has to be there until
  // RunRedirected returns.
  UnprivilegedProgram unprivileged;
  RedirectedRunOptions options;
  if (c.unprivileged) {
    // Skips, and does not fail, where the machine offers no user whom the permission bits would
    // stop.
    if (!unprivileged.Available()) GTEST_SKIP() << "running as root and there is no user nobody";
    unprivileged.Admit(dir);
    options.program = unprivileged.Program();
    options.user = unprivileged.User();
  }
  // Comes after Admit, which sets the folder to 0755: in the other order Admit would undo the 0555
  // of ReadOnlyFolder and the case would lose the mode it is about.
  c.prepare(dir);
  options.arguments = c.arguments;
  options.working_directory = dir.Path();
  options.environment = c.environment;
  const RedirectedRunResult result = RunRedirected(options);
  // Gives the owner's rights back so that the folder can be listed and its files removed again.
  // They are added to what is there: 0555 becomes 0755.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(result.status, ExitStatus::Exited(c.status));
  EXPECT_EQ(result.output, "");
  // Both texts are printed on a mismatch, since a failed regex_match tells nothing about where the
  // two part.
  EXPECT_TRUE(std::regex_match(result.error, MessagePattern(c.error)))
      << result.error << "expected\n"
      << c.error;
  EXPECT_EQ(dir.FileNames(), c.files_after);
}

// For the cases in which the arguments or the environment alone cause the failure.
void NoChange(const TempDir& /*dir*/) {}

const std::vector<std::string> kSplitArguments = {"--date", "11-30-87", "--saved", "saved.log"};

// Status 4 stands for a CALLERS file that is absent or no ordinary file: a folder, a pipe, a link
// to a device. Status 5 stands for one that is there but may not be read, and for folders that
// cannot be opened or written. The number in parentheses differs with it: 53 for the first kind,
// 70 or 71 for the second.
INSTANTIATE_TEST_SUITE_P(
    Failures, ExplainedFailureTest,
    ::testing::Values(
        ExplainedFailureCase{"DashCNamesAFile",
                             NoChange,
                             {"-C", "callers", "--date", "11-30-87", "--saved", "saved.log"},
                             {},
                             false,
                             5,
                             "logsnip: cannot open folder 'callers': Not a directory (error 71)\n",
                             {"callers"}},
        ExplainedFailureCase{"ReadOnlyFolder",
                             [](const TempDir& dir) {
                               // Mode 0555 keeps the folder readable and open to enter, so callers
                               // can still be read and the run gets as far as creating its first
                               // output.
                               std::filesystem::permissions(dir.Path(),
                                                            std::filesystem::perms(0555));
                             },
                             kSplitArguments,
                             {},
                             true,
                             5,
                             // The output is made without a name, so no temporary name shows.
                             "logsnip: cannot create 'saved.log': Permission denied (error 70)\n",
                             {"callers"}},
        ExplainedFailureCase{
            "UnreadableCallers",
            [](const TempDir& dir) {
              // Takes the rights from the owner, the group and the others alike, so the open is
              // refused whichever user the case runs as.
              std::filesystem::permissions(dir.PathOf("callers"), std::filesystem::perms::none);
            },
            kSplitArguments,
            {},
            true,
            5,
            "logsnip: cannot open 'callers' for reading: Permission denied (error 70)\n",
            {"callers"}},
        ExplainedFailureCase{
            "CallersIsAFolder",
            [](const TempDir& dir) {
              // The log written by the test has to go first, because a folder cannot be created
              // under a name that a file holds.
              std::filesystem::remove(dir.PathOf("callers"));
              std::filesystem::create_directory(dir.PathOf("callers"));
            },
            kSplitArguments,
            {},
            false,
            4,
            "logsnip: cannot open 'callers' for reading: No such file; callers is a folder, not a "
            "file (error 53)\n",
            {"callers"}},
        ExplainedFailureCase{
            "CallersIsANamedPipe",
            [](const TempDir& dir) {
              std::filesystem::remove(dir.PathOf("callers"));
              // Nobody opens the writing end, so a plain open for reading would wait without end;
              // the case expects an answer instead. ASSERT_EQ can stand here because the lambda
              // returns nothing.
              ASSERT_EQ(mkfifo(dir.PathOf("callers").c_str(), 0600), 0);
            },
            kSplitArguments,
            {},
            false,
            4,
            "logsnip: cannot open 'callers' for reading: No such file; callers is no ordinary file "
            "(a named pipe, a device or a socket) (error 53)\n",
            {"callers"}},
        ExplainedFailureCase{
            "CallersLeadsToADevice",
            [](const TempDir& dir) {
              std::filesystem::remove(dir.PathOf("callers"));
              // The first argument is the target, the second the link. Reading /dev/zero has no
              // end, so the kind of file behind the link has to be found out before it is read as
              // a log.
              std::filesystem::create_symlink("/dev/zero", dir.PathOf("callers"));
            },
            kSplitArguments,
            {},
            false,
            4,
            "logsnip: cannot open 'callers' for reading: No such file; callers is a symbolic link "
            "to /dev/zero, which is no ordinary file (error 53)\n",
            {"callers"}},
        ExplainedFailureCase{"DriveWithoutFolder",
                             NoChange,
                             {"--date", "11-30-87", "--saved", "A:X.LOG"},
                             {},
                             false,
                             5,
                             "logsnip: cannot use the name 'A:X.LOG': its drive has no folder; "
                             "set LOGSNIP_DRIVE_A to the folder of drive A: (error 71)\n",
                             {"callers"}},
        ExplainedFailureCase{"DriveFolderMissing",
                             NoChange,
                             {"--date", "11-30-87", "--saved", "A:X.LOG"},
                             {{"LOGSNIP_DRIVE_A", "missing"}},
                             false,
                             5,
                             "logsnip: cannot open folder 'missing' for 'A:X.LOG': No such file or "
                             "directory; LOGSNIP_DRIVE_A names the folder of drive A: (error "
                             "71)\n",
                             {"callers"}},
        ExplainedFailureCase{"NameWithAFolder",
                             NoChange,
                             {"--date", "11-30-87", "--saved", "sub/x"},
                             {},
                             false,
                             2,
                             "logsnip: sub/x: a name holds no \"/\": to save in sub, set "
                             "LOGSNIP_DRIVE_A=sub and give --saved A:x (error 64)\n",
                             {"callers"}},
        ExplainedFailureCase{"EmptyName",
                             NoChange,
                             {"--date", "11-30-87", "--saved", ""},
                             {},
                             false,
                             2,
                             "logsnip: --saved: needs the name of the saved CALLERS file, not an "
                             "empty one\n",
                             {"callers"}},
        ExplainedFailureCase{
            "SavedNameIsAFolder",
            [](const TempDir& dir) { std::filesystem::create_directory(dir.PathOf("dec87")); },
            {"--date", "11-30-87", "--saved", "dec87"},
            {},
            false,
            3,
            "logsnip: cannot name 'dec87': File exists; dec87 is a folder, not a file (error 58)\n",
            {"callers", "dec87"}},
        ExplainedFailureCase{"NoSuchFolder",
                             NoChange,
                             {"-C", "/nope", "--date", "11-30-87", "--saved", "saved.log"},
                             {},
                             false,
                             5,
                             "logsnip: cannot open folder '/nope': No such file or directory "
                             "(error 71)\n",
                             {"callers"}},
        ExplainedFailureCase{
            "NoCallersInTheFolderOfDashC",
            [](const TempDir& dir) { std::filesystem::create_directory(dir.PathOf("bbs")); },
            {"-C", "bbs", "--date", "11-30-87", "--saved", "saved.log"},
            {},
            false,
            4,
            "logsnip: cannot open 'bbs/callers' for reading: No such file (error 53)\n",
            {"bbs", "callers"}},
        ExplainedFailureCase{"NameWithTheLogsOwnFolder",
                             NoChange,
                             {"--date", "11-30-87", "--saved", "./dec87.log"},
                             {},
                             false,
                             2,
                             "logsnip: ./dec87.log: a name holds no \"/\": the saved file goes "
                             "in the log's folder by its name alone, --saved dec87.log (error "
                             "64)\n",
                             {"callers"}}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// The folder starts empty, without a CALLERS file, and must stay so: help needs no log.
TEST(CommandLineTest, HelpGoesToStandardOutputWithStatusZero) {
  TempDir dir;
  // "xx" is no date and alone would end the run with status 2. With --help beside it, after it on
  // the line, the usage still comes with status 0.
  const RedirectedRunResult result = RunIn(dir, {"--date", "xx", "--help"});
  EXPECT_EQ(result.status, ExitStatus::Exited(0));
  EXPECT_TRUE(result.output.starts_with("Usage: logsnip\n  or:  logsnip (--date MM-DD-YY"))
      << result.output;
  // Looks for the words one by one and not for the whole text, so the usage can be reworded as
  // long as each of these is still in it.
  for (const char* option : {"--on-or-before", "--saved", "--dry-run", "--replace", "-C DIR",
                             "--help", "--version", "Exit status:"}) {
    EXPECT_NE(result.output.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(dir.FileNames().empty());
}

TEST(CommandLineTest, VersionNamesTheVersionAndTheLicence) {
  TempDir dir;
  const RedirectedRunResult result = RunIn(dir, {"--version"});
  EXPECT_EQ(result.status, ExitStatus::Exited(0));
  // Pins the major version and nothing after the point, so a minor release needs no change here.
  EXPECT_TRUE(result.output.starts_with("logsnip 1.")) << result.output;
  EXPECT_NE(result.output.find("License: MIT"), std::string::npos) << result.output;
  EXPECT_EQ(result.error, "");
}

// The name after --saved carries no folder, so finding both outputs under bbs shows that -C
// decides where they go.
TEST(CommandLineTest, WorksInTheFolderOfDashC) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("bbs"));
  dir.WriteFile("bbs/callers", Text(Join(SmallLog())));
  const RedirectedRunResult result =
      RunIn(dir, {"-C", "bbs", "--date", "11-30-87", "--saved", "dec87.log"});
  EXPECT_EQ(result.status, ExitStatus::Exited(0)) << result.error;
  EXPECT_EQ(Text(OutputFile({SmallLog()[0], SmallLog()[2]})), dir.ReadFile("bbs/dec87.log"));
  EXPECT_EQ(Text(OutputFile({SmallLog()[3], SmallLog()[4]})), dir.ReadFile("bbs/callers.new"));
  // FileNames lists the folder itself and not what is inside bbs, so this shows that nothing was
  // written beside it.
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"bbs"});
}

// A log of 3 MiB, 49152 records: more than the interactive form reads,
// and each output more than one piece of the copy. Every seventh record
// is a triple-zero record, before a call or before activity by turns;
// every thirteenth a filler.
TEST(CommandLineTest, ALogOfAnySizeIsSplit) {
  // The size in bytes divided by the 64 bytes of a record: 3145728 / 64 = 49152.
  constexpr std::size_t kRecords = 3 * 1024 * 1024 / 64;
  std::vector<std::string> log;
  for (std::size_t i = 0; i < kRecords; ++i) {
    const char* date = i < 40'000 ? "11-30-87" : "12-01-87";
    // The order of the branches counts. i = 90 leaves 12 when divided by 13 and 6 when divided by
    // 7, and becomes a filler, not a triple-zero record, because this test comes first.
    if (i % 13 == 12) {
      log.push_back(i % 2 == 0 ? BlankFiller() : ZeroFiller());
    } else if (i % 7 == 6) {
      // The record after it has an index divisible by 7 and is a call if that index is even,
      // unless it falls to a filler. So 13 is followed by the call at 14 and is kept, while 6 is
      // followed by activity at 7 and is dropped.
      log.push_back(TripleZero());
    } else if (i % 7 == 0 && i % 2 == 0) {
      log.push_back(Call(date, "CALLER " + std::to_string(i)));
    } else {
      log.push_back(Activity(static_cast<int>(i % 40)));
    }
  }
  // Counted from the generated text and not from the 40'000 above, because the cut falls after a
  // call. The last call of the day is at index 39998, so cut is 39999, and the activity at index
  // 39999 goes to the new log.
  std::size_t cut = 0;  // records up to the last call of 11-30-87
  for (std::size_t i = 0; i < 40'000; ++i) {
    if (log[i].find(" on at ") != std::string::npos) cut = i + 1;
  }
  // Works out the expected files separately from the program. The split and the dropping are
  // decided on the positions of the original log, before anything is removed, so dropped records
  // do not shift the cut.
  std::vector<std::string> saved;
  std::vector<std::string> fresh;
  for (std::size_t i = 0; i < kRecords; ++i) {
    const bool filler = log[i] == BlankFiller() || log[i] == ZeroFiller();
    // A triple-zero record stays if a call comes directly after it in the log; a filler in
    // between, as at 76 and 77, makes it drop. The test for the last record comes first, so that
    // log[i + 1] is not read past the end.
    const bool dropped_triple_zero =
        log[i] == TripleZero() &&
        (i + 1 == kRecords || log[i + 1].find(" on at ") == std::string::npos);
    if (!filler && !dropped_triple_zero) (i < cut ? saved : fresh).push_back(log[i]);
  }
  TempDir dir;
  dir.WriteFile("callers", Text(Join(log)));
  const RedirectedRunResult result = RunIn(dir, {"--date", "11-30-87", "--saved", "saved.log"});
  ASSERT_EQ(result.status, ExitStatus::Exited(0)) << result.error;
  const std::string saved_bytes = Text(OutputFile(saved));
  const std::string fresh_bytes = Text(OutputFile(fresh));
  // A check of the test's own data: the largest log of the differential test has 32767 records,
  // and this test is about going beyond that. If the pattern above is changed so that fewer
  // records are kept, this line tells.
  EXPECT_GT(saved.size(), 32767u);
  EXPECT_EQ(dir.ReadFile("saved.log"), saved_bytes);
  EXPECT_EQ(dir.ReadFile("callers.new"), fresh_bytes);
  // The counts in the report are those of the records written, after the dropping, and not of the
  // records read.
  EXPECT_EQ(result.output, "saved.log: " + std::to_string(saved.size()) + " records, " +
                               std::to_string(saved_bytes.size()) +
                               " bytes\ncallers.new: " + std::to_string(fresh.size()) +
                               " records, " + std::to_string(fresh_bytes.size()) + " bytes\n");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"callers", "callers.new", "saved.log"}));
}

// The monthly job after a plain split: the split's callers.new stops no
// replace, which leaves it as it is, and the same job run again has
// nothing to do, succeeds and says so; with -q it says nothing.
TEST(CommandLineTest, AReplaceAfterAPlainSplitAndTheSameReplaceAgainSucceed) {
  // Three stages on one folder: a plain split that leaves callers as it was, the replace that cuts
  // it, and the same replace with nothing left to cut. Each stage relies on the files of the one
  // before, hence the ASSERT on the first.
  TempDir dir;
  dir.WriteFile("callers", Text(Join(SmallLog())));
  const std::vector<std::string> job = {"--on-or-before", "11-30-87", "--saved", "nov87.log",
                                        "--replace"};
  // Cuts after record 1, the only one of 11-29-87, and saves under a name of its own, so that the
  // replace finds nov87.log free.
  const RedirectedRunResult split = RunIn(dir, {"--date", "11-29-87", "--saved", "early.log"});
  ASSERT_EQ(split.status, ExitStatus::Exited(0)) << split.error;
  // Kept to show after the replace that the earlier callers.new was neither written over nor used.
  const std::string plain_new_log = dir.ReadFile("callers.new");

  const RedirectedRunResult replace = RunIn(dir, job);
  EXPECT_EQ(replace.status, ExitStatus::Exited(0)) << replace.error;
  // The second line of the report says callers and not callers.new: with --replace the remaining
  // records go into the log itself.
  EXPECT_EQ(replace.output, "nov87.log: 2 records, 128 bytes\ncallers: 2 records, 128 bytes\n");
  EXPECT_EQ(replace.error, "");
  EXPECT_EQ(dir.ReadFile("callers.new"), plain_new_log);
  EXPECT_EQ(dir.ReadFile("callers"), Text(OutputFile({SmallLog()[3], SmallLog()[4]})));

  // The log now holds the activity and the call of 12-01-87, so its first and last date are the
  // same and no record is on or before 11-30-87. That nov87.log exists is then no error, unlike in
  // a run that has something to write.
  const RedirectedRunResult again = RunIn(dir, job);
  EXPECT_EQ(again.status, ExitStatus::Exited(0)) << again.error;
  EXPECT_EQ(again.output,
            "nothing to cut in callers: no record dated on or before 11-30-87; the log's dates run "
            "from 12-01-87 to 12-01-87; nothing was created, and nov87.log is there already from "
            "an earlier run\n");
  EXPECT_EQ(again.error, "");
  std::vector<std::string> quiet_job = job;
  // Put in front of the other options; the result must differ from the run before in its silence
  // alone.
  quiet_job.insert(quiet_job.begin(), "-q");
  const RedirectedRunResult quiet = RunIn(dir, quiet_job);
  EXPECT_EQ(quiet.status, ExitStatus::Exited(0)) << quiet.error;
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(quiet.error, "");
  EXPECT_EQ(dir.FileNames(),
            (std::vector<std::string>{"callers", "callers.new", "early.log", "nov87.log"}));
}

TEST(CommandLineTest, DryRunTellsWhatWouldHappenAndCreatesNothing) {
  TempDir dir;
  std::vector<std::string> log = SmallLog();
  const std::string cut = "ANN \x01\x1b[2J\\ \"X\" on at 11-30-87 10:00";
  log[2] = Record(cut);
  // Last in the log, with no call after it, so it is the one triple-zero record counted as dropped
  // under callers.new.
  log.push_back(TripleZero());
  dir.WriteFile("callers", Text(Join(log)));
  const RedirectedRunResult result =
      RunIn(dir, {"--date", "11-30-87", "--saved", "saved.log", "--dry-run"});
  EXPECT_EQ(result.status, ExitStatus::Exited(0)) << result.error;
  // The blanks are counted on the raw text: it has 35 bytes, so 29 follow to make 64, although the
  // escapes make the printed form longer. Of 6 records, 3 are up to the cut, less one filler, and
  // 3 after it, less the triple-zero record.
  EXPECT_EQ(result.output,
            "callers: 6 records, 384 bytes\n"
            "cut record 3: \"ANN \\x01\\x1b[2J\\\\ \\\"X\\\" on at 11-30-87 10:00" +
                std::string(64 - cut.size(), ' ') +
                "\"\n"
                "saved.log: 2 records kept, 1 filler and 0 triple-zero records dropped, 128 bytes\n"
                "callers.new: 2 records kept, 0 filler and 1 triple-zero records dropped, 128 "
                "bytes\n"
                "dry run: nothing created\n");
  EXPECT_EQ(result.error, "");
  // A dry run must leave neither output behind, though its report names both with their sizes.
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
}

// Standard output that takes nothing: the device that is always full, or
// a descriptor closed before the program starts (a shell's ">&-").
struct BrokenOutputCase {
  const char* what;
  std::vector<std::string> arguments;
  // Shell text that is added to the command as it stands, not an argument, so the shell acts on it
  // before logsnip starts.
  const char* redirection;
  std::string error;
  std::vector<std::string> files_after;
  // Last in the struct and with a default, so that rows which expect 5 can leave it out.
  int status = 5;  // 6 once callers was replaced: 5 says it was not changed
};

void PrintTo(const BrokenOutputCase& c, std::ostream* out) {
  *out << c.what;
}

class BrokenOutputTest : public ::testing::TestWithParam<BrokenOutputCase> {};

// The report, the usage and the version are what the run makes (a dry
// run's report is all it makes): a write or close of standard output that
// fails ends it with status 5 and the system's message on standard error,
// or with status 6 where callers was replaced all the same. A split's
// files are made all the same.
TEST_P(BrokenOutputTest, AFailedWriteOfStandardOutputEndsTheRunWithAStatusThatSaysSo) {
  const BrokenOutputCase& c = GetParam();
  TempDir dir;
  dir.WriteFile("callers", Text(Join(SmallLog())));
  RedirectedRunOptions options;
  // RunRedirected puts standard output on a pipe, so a shell stands in between to redirect it
  // again or close it.
  options.program = "/bin/sh";
  // The word after the script becomes $0, here the program, and those after it become "$@", quoted
  // so that no argument is split. exec puts logsnip in the shell's place, so the status that comes
  // back is its own.
  options.arguments = {"-c", std::string("exec \"$0\" \"$@\" ") + c.redirection, LogsnipBinary()};
  options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
  options.working_directory = dir.Path();
  const RedirectedRunResult result = RunRedirected(options);
  EXPECT_EQ(result.status, ExitStatus::Exited(c.status));
  EXPECT_EQ(result.error, c.error);
  EXPECT_EQ(dir.FileNames(), c.files_after);
  // Status 6 says that callers was changed, so its contents must be the records after the cut,
  // complete in spite of the failed report.
  if (c.status == 6) {
    EXPECT_EQ(dir.ReadFile("callers"), Text(OutputFile({SmallLog()[3], SmallLog()[4]})));
  }
}

const std::vector<std::string> kSplit = {"--date", "11-30-87", "--saved", "saved.log"};
const std::vector<std::string> kDryRun = {"--date", "11-30-87", "--saved", "saved.log",
                                          "--dry-run"};
// On Linux a write to this device fails with ENOSPC, which gives the message in kFullError.
constexpr const char* kFull = ">/dev/full";
// The program starts without descriptor 1. The system gives out the lowest free number, so a file
// opened later could take that place and receive the report; the error expected in kClosedError
// shows that the report went into no such file.
constexpr const char* kClosed = ">&-";
const std::string kFullError = "logsnip: write error: No space left on device\n";
const std::string kClosedError = "logsnip: write error: Bad file descriptor\n";
// Both outputs are expected although the run ends with status 5: a report that fails does not take
// back a finished split.
const std::vector<std::string> kSplitFiles = {"callers", "callers.new", "saved.log"};
const std::vector<std::string> kCallersAlone = {"callers"};
const std::vector<std::string> kReplace = {"--date", "11-30-87", "--saved", "saved.log",
                                           "--replace"};
// No callers.new here, since the replace puts the new log under the name callers.
const std::vector<std::string> kReplacedFiles = {"callers", "saved.log"};

// Each kind of run is tried with both broken outputs, because a full device and a closed
// descriptor fail with different messages. The two replace rows end in 6, which overrides the
// default status.
INSTANTIATE_TEST_SUITE_P(
    Outputs, BrokenOutputTest,
    ::testing::Values(
        BrokenOutputCase{"SplitToAFullDevice", kSplit, kFull, kFullError, kSplitFiles},
        BrokenOutputCase{"SplitToAClosedOutput", kSplit, kClosed, kClosedError, kSplitFiles},
        BrokenOutputCase{"DryRunToAFullDevice", kDryRun, kFull, kFullError, kCallersAlone},
        BrokenOutputCase{"DryRunToAClosedOutput", kDryRun, kClosed, kClosedError, kCallersAlone},
        BrokenOutputCase{"HelpToAFullDevice", {"--help"}, kFull, kFullError, kCallersAlone},
        BrokenOutputCase{"HelpToAClosedOutput", {"--help"}, kClosed, kClosedError, kCallersAlone},
        BrokenOutputCase{"VersionToAFullDevice", {"--version"}, kFull, kFullError, kCallersAlone},
        BrokenOutputCase{
            "VersionToAClosedOutput", {"--version"}, kClosed, kClosedError, kCallersAlone},
        BrokenOutputCase{"ReplaceToAFullDevice", kReplace, kFull, kFullError, kReplacedFiles, 6},
        BrokenOutputCase{"ReplaceToAClosedOutput", kReplace, kClosed, kClosedError, kReplacedFiles,
                         6}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// The cron line of the manual page's EXAMPLES, as cron runs it: the line's
// command (after the time and the user fields) by /bin/sh with each "\\%"
// read as "%", logsnip found on PATH, and the folder of -C replaced by a
// fresh one whose log holds a call on each of the last 40 days. It keeps
// the calls up to the last day of the past month in the file named after
// that month, says nothing (--quiet), and this month's calls become callers.
TEST(CommandLineTest, TheCronLineOfTheManualPageWorks) {
  // Reads the manual page itself and not a copy of the line, so an edit that breaks the example
  // breaks this test.
  std::ifstream page(LOGSNIP_MANUAL_PAGE);
  std::string line;
  std::string command;
  while (std::getline(page, line)) {
    // The five time fields with their blanks take 10 characters, which substr drops. They mean
    // 00:05 on the first day of each month. If several lines began this way, the last would be
    // used.
    if (line.starts_with("5 0 1 * * ")) command = line.substr(10);
  }
  ASSERT_FALSE(command.empty()) << "no cron line in the manual page";
  // Removes everything up to and with the first blank, which leaves the command that the user
  // would run.
  command.erase(0, command.find(' ') + 1);  // the user field
  // Troff to text: "\-" is "-", "\e" is "\"; then cron's "\%" is "%".
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\\-", "-"}, {"\\e", "\\"}, {"\\%", "%"}}) {
    // Replaces until no more is found; it ends because each replacement is shorter than what it
    // replaces. The order of the pairs matters: "\e%" in the page becomes "\%" with the second
    // pair and can be matched by the third just because of that.
    for (std::size_t at; (at = command.find(from)) != std::string::npos;) {
      command.replace(at, from.size(), to);
    }
  }
  ASSERT_TRUE(command.starts_with("logsnip ")) << command;
  const std::string folder_option = "-C /srv/bbs";
  // Checked here because the replace further down needs a position that exists.
  ASSERT_NE(command.find(folder_option), std::string::npos) << command;

  TempDir dir;
  // Drops the time of day, which leaves whole days that can be added, subtracted and turned into a
  // calendar date.
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  auto mm_dd_yy = [](std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    char text[16];
    // Gives the form of the log's dates: December 5, 2026 becomes "12-05-26". Eight characters and
    // the closing zero fit in the 16.
    std::snprintf(text, sizeof text, "%02u-%02u-%02d", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(date.year()) % 100);
    return std::string(text);
  };
  // The last day of the past month, and how many calls are of this month.
  const std::chrono::year_month_day this_day(today);
  // One day before the first of this month, which gives the right day for months of any length and
  // for January, where the year changes too.
  const std::chrono::sys_days month_end =
      std::chrono::sys_days(this_day.year() / this_day.month() / 1) - std::chrono::days(1);
  // The distance from the end of the past month equals today's day of the month: on December 5 it
  // is counted from November 30 and gives 5, for the calls of the 1st to the 5th.
  const auto this_month = static_cast<std::ptrdiff_t>((today - month_end).count());
  std::vector<std::string> log;
  // From 40 days back to today, both included, makes 41 calls in order of date. A month has at
  // most 31 days, so at least 10 calls are older than this month, and today's call is in it:
  // neither file can come out empty.
  for (int back = 40; back >= 0; --back) {
    const std::chrono::sys_days day = today - std::chrono::days(back);
    log.push_back(Call(mm_dd_yy(day), "CALLER " + std::to_string(back)));
  }
  dir.WriteFile("callers", Text(Join(log)));
  // Changes nothing but the folder, so the date arithmetic and the quoting of the line run exactly
  // as printed in the page.
  command.replace(command.find(folder_option), folder_option.size(), "-C " + dir.Path().string());

  RedirectedRunOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", command};
  options.environment = {
      {"PATH", std::filesystem::path(LogsnipBinary()).parent_path().string() + ":/usr/bin:/bin"}};
  const RedirectedRunResult result = RunRedirected(options);
  ASSERT_EQ(result.status, ExitStatus::Exited(0)) << command << "\n" << result.error;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error, "");
  const std::chrono::year_month_day past_month(month_end);
  char saved[16];
  // The name that the line has to work out by itself, year and month of the past month: 202611.log
  // for November 2026.
  std::snprintf(saved, sizeof saved, "%04d%02u.log", static_cast<int>(past_month.year()),
                static_cast<unsigned>(past_month.month()));
  // Index of the first call of this month. On the 5th it is 41 - 5 = 36, so 36 calls are saved and
  // 5 stay.
  const auto cut = static_cast<std::ptrdiff_t>(log.size()) - this_month;
  EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{saved, "callers"}));
  EXPECT_EQ(dir.ReadFile(saved), Text(OutputFile({log.begin(), log.begin() + cut})));
  EXPECT_EQ(dir.ReadFile("callers"), Text(OutputFile({log.begin() + cut, log.end()})));
}

// The sample log from 11-01-26 holds logons whose long name leaves only
// "on at MM-DD" at the end of the record, months after 12-25-26. Run from a
// shell as cron runs it, --on-or-before takes none of them: the cut is the
// last logon of 12-25-26.
TEST(CommandLineTest, OnOrBeforeTakesNoDateThatTheEndOfTheRecordCutsShort) {
  TempDir dir;
  RedirectedRunOptions options;
  options.program = "/bin/sh";
  // The && keeps logsnip from running on an incomplete log if the generator fails; the status is
  // then the generator's and the ASSERT below stops the test.
  options.arguments = {"-c",
                       "logsnip_sample_log 2000 11-01-26 >callers && "
                       "logsnip --on-or-before 12-25-26 --saved x.log --dry-run"};
  options.working_directory = dir.Path();
  // Both programs are called by their bare names, so the folder of each is on PATH.
  options.environment = {
      {"PATH", std::filesystem::path(LOGSNIP_SAMPLE_LOG).parent_path().string() + ":" +
                   std::filesystem::path(LogsnipBinary()).parent_path().string() +
                   ":/usr/bin:/bin"}};
  const RedirectedRunResult result = RunRedirected(options);
  ASSERT_EQ(result.status, ExitStatus::Exited(0)) << result.error;

  const std::string callers = dir.ReadFile("callers");
  ASSERT_EQ(callers.size(), 2000 * 64);
  // Takes the number from 1 on, as the report counts: record 3 starts at byte 128.
  auto record = [&](std::size_t number) { return callers.substr((number - 1) * 64, 64); };
  std::size_t last_logon = 0;
  std::size_t cut_short_after = 0;
  for (std::size_t number = 1; number <= 2000; ++number) {
    // Overwritten at each match, so after the loop it holds the last logon of that day, the record
    // at which the cut is expected.
    if (record(number).find("on at 12-25-26") != std::string::npos) last_logon = number;
    const std::size_t on_at = record(number).find("on at");
    // "on at" with its blank takes 6 characters and a date 8. Starting at 50 they end exactly at
    // 64 and the date is whole; from 51 on the record's end cuts it. Records before the first
    // logon of 12-25-26 are passed over.
    if (last_logon != 0 && on_at != std::string::npos && on_at + 6 + 8 > 64) {
      cut_short_after = number;
    }
  }
  // These two check the sample log and not logsnip: without a logon of that day and a shortened
  // date after it, the test would pass and prove nothing.
  ASSERT_NE(last_logon, 0u) << "no logon of 12-25-26 in the sample log";
  ASSERT_NE(cut_short_after, 0u) << "no record after it ends inside its date";
  // The colon after the number and the quote with the newline at the end make the match exact, so
  // that record 12 is not found in a line about record 123.
  EXPECT_NE(result.output.find("cut record " + std::to_string(last_logon) + ": \"" +
                               record(last_logon) + "\"\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
}

// ---------------------------------------------------------------------------
// The differential test.

// How a run ended, as the operator or the script sees it.
enum class Outcome { kFound, kNotFound, kExists, kNoCallers, kBadName };

// Turns the outcome into words so that a failed comparison can be read; an enum class would be
// printed by its bytes.
const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kFound: return "found";
    case Outcome::kNotFound: return "not found";
    case Outcome::kExists: return "exists";
    case Outcome::kNoCallers: return "no CALLERS file";
    case Outcome::kBadName: return "bad name";
  }
  return "?";
}

// The input of one comparison. It holds no expected result: the interactive run supplies that, and
// the command line has to agree with it.
struct DifferentialCase {
  std::string what;
  // An empty value and an empty log are two cases: with nothing no file is written, with Bytes{} a
  // file of 0 bytes is.
  std::optional<Bytes> callers;  // nothing: no CALLERS file
  std::string date;
  std::string name = "saved.log";
  bool new_callers_present = false;
};

void PrintTo(const DifferentialCase& c, std::ostream* out) {
  *out << c.what;
}

// A log of `count` records of calls over days from 11-01-87, with activity,
// triple-zero records and fillers in between, from a fixed seed.
Bytes OrdinaryLog(int count, unsigned seed) {
  // The standard fixes the numbers that mt19937 gives for a seed, and they are used by % and not
  // through a distribution, whose results may differ between libraries. An added or moved call of
  // random() changes the logs of all seeds.
  std::mt19937 random(seed);
  std::vector<std::string> log;
  int day = 1;
  while (static_cast<int>(log.size()) < count) {
    // Moves on by one day about once in 40 records and stops at 28, so the dates rise and do not
    // leave November.
    if (random() % 40 == 0 && day < 28) ++day;
    const std::string date = "11-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "-87";
    // Of the eight values three give a call, two activity and one each of the other kinds, so runs
    // of fillers and triple-zero records before any kind of record come up often.
    switch (random() % 8) {
      case 0: log.push_back(TripleZero()); break;
      case 1: log.push_back(BlankFiller()); break;
      case 2: log.push_back(ZeroFiller()); break;
      case 3:
      case 4: log.push_back(Activity(static_cast<int>(random() % 10))); break;
      default: log.push_back(Call(date, "CALLER " + std::to_string(log.size()))); break;
    }
  }
  return Join(log);
}

// Records of any bytes, some holding "on at" and a date at any position,
// "0  0  0", control bytes and bytes above 127.
Bytes HostileLog(int count, unsigned seed) {
  // Seeded like OrdinaryLog, so a failing case can be run again with the same bytes.
  std::mt19937 random(seed);
  Bytes bytes;
  for (int i = 0; i < count; ++i) {
    std::string record(64, ' ');
    for (char& c : record) c = static_cast<char>(random() % 256);
    const std::size_t at = random() % 62;
    if (random() % 2 == 0) record.replace(at, std::min<std::size_t>(14, 64 - at), "on at 11-30-87");
    // The start is at most 56 and seven characters replace seven, so this step fits into the
    // record and leaves its length as it is. It may write over part of the date put there just
    // before.
    if (random() % 3 == 0) record.replace(random() % 57, 7, "0  0  0");
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

std::vector<DifferentialCase> DifferentialCases() {
  std::vector<DifferentialCase> cases;
  // The date asked for changes with the seed, 1 + seed % 4: seed 3 asks for 11-04-87, seed 4 for
  // 11-01-87. So the cut falls at different depths of the logs.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const Bytes log = OrdinaryLog(300, seed);
    cases.push_back(
        {"ordinary " + std::to_string(seed), log, "11-0" + std::to_string(1 + seed % 4) + "-87"});
  }
  // A blank stands where the first digit of the month would be. Both forms get the same eight
  // characters and have to treat them alike.
  cases.push_back({"ordinary, date typed with a blank", OrdinaryLog(200, 9), " 1-02-87"});
  for (unsigned seed = 1; seed <= 4; ++seed) {
    cases.push_back({"hostile " + std::to_string(seed), HostileLog(150, seed), "11-30-87"});
  }
  Bytes partial = OrdinaryLog(101, 11);
  // 101 records are 6464 bytes; without the last 30 the file ends with a record of 34 bytes.
  partial.resize(partial.size() - 30);
  cases.push_back({"partial last record", partial, "11-02-87"});
  Bytes partial_call = Join({Call("11-01-87"), Call("11-02-87")});
  // The first record stays whole and the second, which holds the date asked for, keeps 40 of its
  // 64 bytes.
  partial_call.resize(64 + 40);
  cases.push_back({"partial last record is the cut", partial_call, "11-02-87"});
  cases.push_back({"32767 records", OrdinaryLog(32767, 17), "11-02-87"});
  cases.push_back({"empty", Bytes{}, "11-02-87"});
  // OrdinaryLog writes dates in November alone, so a date in December cannot be found.
  cases.push_back({"not found", OrdinaryLog(120, 5), "12-25-87"});
  cases.push_back({"no CALLERS file", std::nullopt, "11-02-87"});
  DifferentialCase exists{"callers.new exists", OrdinaryLog(120, 6), "11-01-87"};
  // Set by name after the braces, which leave `name` at its default.
  exists.new_callers_present = true;
  cases.push_back(exists);
  DifferentialCase bad{"bad name", OrdinaryLog(50, 7), "11-01-87", "A.B.X"};
  cases.push_back(bad);
  // The prefix names the current folder and is no part of the file's name: the file to expect is
  // x.log.
  DifferentialCase drive_letter{"name with the @ drive", OrdinaryLog(60, 8), "11-01-87", "@:x.log"};
  cases.push_back(drive_letter);
  return cases;
}

// RunTest is a fixture already, so the parameter comes from WithParamInterface. TestWithParam
// would bring in a second test base class.
class DifferentialTest : public RunTest, public ::testing::WithParamInterface<DifferentialCase> {
 protected:
  // The interactive run in the fixture's folder; its outcome.
  Outcome RunInteractive(const DifferentialCase& c) {
    // Without a value nothing is written, which leaves the folder without a CALLERS file for that
    // case.
    if (c.callers) WriteLogBytes(*c.callers);
    if (c.new_callers_present) dir_.WriteFile("callers.new", "an earlier new log");
    // The fixture is told the name as it appears in the folder, so "@:x.log" is given as "x.log".
    ExpectSavedFileNamed(c.name.starts_with("@:") ? c.name.substr(2) : c.name);
    EXPECT_TRUE(StartAndAnswer(c.date, c.name));
    // The interactive program exits with 0 in every one of these cases, so its status says nothing
    // about the outcome and the screen has to be read.
    EXPECT_EQ(session().WaitForExit(), ExitStatus::Exited(0));
    if (session().RowTrimmed(3).starts_with("Error number = 64")) return Outcome::kBadName;
    if (session().ScreenDump().find("CALLERS.NEW already exists") != std::string::npos) {
      return Outcome::kExists;
    }
    if (session().ScreenDump().find("CALLERS file not found") != std::string::npos) {
      return Outcome::kNoCallers;
    }
    if (session().RowTrimmed(10).ends_with("DATE NOT FOUND")) return Outcome::kNotFound;
    // What is left when no message was recognised. If a message on the screen is reworded, its
    // case ends here, and the comparison with the status of the command line then fails.
    return Outcome::kFound;
  }
};

TEST_P(DifferentialTest, TheCommandLineGivesTheFilesAndTheOutcomeOfTheInteractiveRun) {
  const DifferentialCase& c = GetParam();
  const Outcome interactive = RunInteractive(c);

  // A second folder with the same starting files. The two runs must not share one, or the second
  // would meet the outputs of the first.
  TempDir other;
  if (c.callers) other.WriteFile("callers", Text(*c.callers));
  if (c.new_callers_present) other.WriteFile("callers.new", "an earlier new log");
  const RedirectedRunResult result = RunIn(other, {"--date", c.date, "--saved", c.name});
  // The statuses that have a counterpart in the interactive form. Status 5 is left out, so a run
  // that ends with it fails the check below.
  const std::map<int, Outcome> kOutcomes = {{0, Outcome::kFound},
                                            {1, Outcome::kNotFound},
                                            {2, Outcome::kBadName},
                                            {3, Outcome::kExists},
                                            {4, Outcome::kNoCallers}};
  // A run ended by a signal has no exit code to look up, so this comes before the map is used.
  ASSERT_TRUE(result.status.exited) << result.error;
  // at() throws for a key that is absent; checking first makes it a test failure that shows the
  // program's own message.
  ASSERT_TRUE(kOutcomes.contains(result.status.code)) << result.error;
  const Outcome command_line = kOutcomes.at(result.status.code);
  // One side is made a std::string so that the texts are compared; two plain pointers would be
  // compared by address.
  EXPECT_EQ(OutcomeName(command_line), std::string(OutcomeName(interactive))) << result.error;
  // Compares the names first, so the loop after it, which goes through the interactive run's
  // files, cannot pass over an extra file of the command line.
  EXPECT_EQ(other.FileNames(), dir_.FileNames());
  for (const std::string& name : dir_.FileNames()) {
    EXPECT_EQ(other.ReadFile(name), dir_.ReadFile(name)) << name << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Logs, DifferentialTest, ::testing::ValuesIn(DifferentialCases()),
                         [](const auto& param_info) {
                           std::string name;
                           for (char ch : param_info.param.what) {
                             // GoogleTest takes letters, digits and underscores in a name, so
                             // "partial last record" becomes partial_last_record. Two cases must
                             // not end up with the same name after this. The cast is needed
                             // because isalnum is undefined for negative values of char.
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace logsnip::e2e
