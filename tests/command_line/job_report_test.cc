// SPDX-License-Identifier: MIT
// The failure messages of the command-line form: what was being done on
// which file, the system's reason, a hint, then the program's error number.
#include "command_line/job_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

namespace logsnip {
namespace {

// One failure and its exact message. The failure's fields run: error number, action, the job's
// file, the path of the call itself, errno (0 for none), and a rule in words.
struct FailureTextCase {
  const char* what_it_shows;
  JobFailure failure;
  std::string hint;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name for a parameter
// instead of its raw bytes, so it has to stay in the type's namespace.
void PrintTo(const FailureTextCase& c, std::ostream* out) {
  *out << c.what_it_shows;
}

class FailureTextTest : public ::testing::TestWithParam<FailureTextCase> {};

// Every message is about the failure's file as given.
TEST_P(FailureTextTest, SaysWhatWasBeingDoneOnWhichFileWhyAndTheNumber) {
  const FailureTextCase& c = GetParam();
  // The name to show is the failure's own file, so this table does not cover a message that shows
  // the file under another name.
  EXPECT_EQ(FailureText(c.failure, c.failure.file, c.hint), c.text);
}

// The path is named with "for" and the file just where the two differ: "callers" twice gives one
// name, while ".logsnip-7-1.tmp" and "dec87.log" give both. The reason is the rule's words if
// there are some, else the system's text for errno, else wording chosen from the number, as "No
// such file" for 53. A hint follows after "; ". Control characters come out as escapes: byte 0x1b
// as \033, a newline as \n. The lambda at the end turns the case names into test names, so they
// must be unique and hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTextTest,
    ::testing::Values(
        FailureTextCase{
            "AReadOfTheSystemsReason",
            {ErrorNumber::kDiskWriteProtect, JobAction::kOpen, "callers", "callers", EACCES, ""},
            "",
            "cannot open 'callers' for reading: Permission denied (error 70)"},
        FailureTextCase{
            "AFolder",
            {ErrorNumber::kDiskNotReady, JobAction::kOpenFolder, "/nope", "", ENOENT, ""},
            "",
            "cannot open folder '/nope': No such file or directory (error 71)"},
        FailureTextCase{"TheCallsOwnPathBeforeTheFile",
                        {ErrorNumber::kDiskWriteProtect, JobAction::kCreate, "dec87.log",
                         ".logsnip-7-1.tmp", EACCES, ""},
                        "",
                        "cannot create '.logsnip-7-1.tmp' for 'dec87.log': Permission denied "
                        "(error 70)"},
        FailureTextCase{
            "ACallOnAHandle",
            {ErrorNumber::kDiskMediaError, JobAction::kWrite, "callers.new", "", EIO, ""},
            "",
            "cannot write 'callers.new': Input/output error (error 72)"},
        FailureTextCase{"ARuleInWords",
                        {ErrorNumber::kFileAlreadyExists, JobAction::kCreate, "dec87.log", "", 0,
                         "'DEC87.LOG' has that name in another letter case"},
                        "",
                        "cannot create 'dec87.log': 'DEC87.LOG' has that name in another letter "
                        "case (error 58)"},
        FailureTextCase{"NoErrnoAndNoRuleNamesNoDosError",
                        {ErrorNumber::kFileNotFound, JobAction::kOpen, "callers", "", 0, ""},
                        "callers is a folder, not a file",
                        "cannot open 'callers' for reading: No such file; callers is a folder, "
                        "not a file (error 53)"},
        FailureTextCase{"TheReasonThenTheHint",
                        {ErrorNumber::kDiskFull, JobAction::kSync, "callers.new", "", ENOSPC, ""},
                        "free some space",
                        "cannot sync 'callers.new': No space left on device; free some space "
                        "(error 61)"},
        FailureTextCase{
            "APathOfControlCharacters",
            {ErrorNumber::kDiskNotReady, JobAction::kOpenFolder, "/srv/\x1b[2J\n", "", ENOENT, ""},
            "",
            "cannot open folder '/srv/\\033[2J\\n': No such file or directory "
            "(error 71)"}),
    [](const auto& param_info) { return std::string(param_info.param.what_it_shows); });

// The interactive form's names of the errors never show in a message of
// the command line.
TEST(FailureTextTest, NoErrorNumberIsWordedAsTheInteractiveFormWordsIt) {
  // A number added to the job's failures belongs in this list too, since the loop checks just the
  // numbers named here.
  for (ErrorNumber number :
       {ErrorNumber::kIllegalFunctionCall, ErrorNumber::kOverflow, ErrorNumber::kFileNotFound,
        ErrorNumber::kFileAlreadyExists, ErrorNumber::kDiskFull, ErrorNumber::kBadFileName,
        ErrorNumber::kTooManyFiles, ErrorNumber::kDiskWriteProtect, ErrorNumber::kDiskNotReady,
        ErrorNumber::kDiskMediaError}) {
    // With errno 0, no rule and no hint, the reason can come from the number alone, which is where
    // the interactive wording could slip in.
    const std::string text =
        FailureText({number, JobAction::kRead, "callers", "", 0, ""}, "callers", "");
    EXPECT_EQ(text.find(ErrorMessage(number)), std::string::npos) << text;
    // The number must close the text, as scripts and readers find it there: kDiskMediaError, for
    // example, ends in " (error 72)".
    EXPECT_TRUE(text.ends_with(" (error " + std::to_string(ToInt(number)) + ")")) << text;
  }
}

// The message is the program's name, the file, the text and one newline. An empty name would leave
// a gap between two colons, so words in brackets take its place. A newline inside a name is
// escaped, which keeps the message on one line.
TEST(FailureMessageTest, NamesWhatFailedAndShowsAnEmptyNameAsSuch) {
  EXPECT_EQ(FailureMessage("x.log", "Bad file name (error 64)"),
            "logsnip: x.log: Bad file name (error 64)\n");
  EXPECT_EQ(FailureMessage("", "Bad file name (error 64)"),
            "logsnip: (empty name): Bad file name (error 64)\n");
  EXPECT_EQ(FailureMessage("x\n.log", "Bad file name (error 64)"),
            "logsnip: x\\n.log: Bad file name (error 64)\n");
}

// What a folder's owner writes into a link's target is shown, not acted on.
TEST(FailureMessageTest, ShowsALinksTargetAndItsFolderEscaped) {
  // The first argument is the link's target, shown twice in the text; the second is the folder to
  // give to -C. Both hold an escape sequence that would set a terminal's title, so ESC must appear
  // as \033 and BEL as \a in all three places.
  EXPECT_EQ(SymbolicLinkReason("../\x1b]2;x\a/callers", "./../\x1b]2;x\a"),
            "it is a symbolic link to ../\\033]2;x\\a/callers, and a replace would put a plain "
            "file in place of the link while the logger writes on to ../\\033]2;x\\a/callers: "
            "run logsnip in the log's own folder (-C ./../\\033]2;x\\a)");
}

}  // namespace
}  // namespace logsnip
