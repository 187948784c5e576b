// SPDX-License-Identifier: MIT
// The failure messages of the command-line form: the error table's text and
// number first, then what the system said about the path it refused, then
// a hint.
#include "command_line/job_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

namespace logsnip {
namespace {

// Checks the wording of failure messages, from the inner text to the complete line. A table drives
// FailureText, which joins the error table's text, the system's reason and a hint; the later tests
// give such a text to FailureMessage, which puts the program and the failed name before it, and
// check SymbolicLinkReason by itself. Whole strings are compared, so a changed separator or escape
// fails a test.
struct FailureTextCase {
  const char* what_it_shows;
  // The failure being reported. The system's record carries a number of its own, and its reason is
  // shown only where the two agree.
  ErrorNumber number;
  // In order: the error number it was recorded for, the errno value, and the path refused. An
  // empty path stands for a call on an open handle.
  SystemFailure system;
  std::string hint;
  std::string text;
};

void PrintTo(const FailureTextCase& c, std::ostream* out) {
  *out << c.what_it_shows;
}

class FailureTextTest : public ::testing::TestWithParam<FailureTextCase> {};

// Every message is about "callers".
TEST_P(FailureTextTest, PutsTheReasonAndTheHintAfterTheErrorTable) {
  const FailureTextCase& c = GetParam();
  // The name is fixed at "callers", so a system path equal to it is left out of the text, while
  // any other path is put before the reason.
  EXPECT_EQ(FailureText(c.number, c.system, "callers", c.hint), c.text);
}

// The first addition follows ": ", and a hint after a reason follows "; ". With kDiskNotReady,
// ENOENT and "/srv/a", the text is the table's entry, then the path and the reason, then the hint.
// A reason is dropped when its number differs (kFileAlreadyExists under kOverflow) or its errno is
// 0. The expected reasons are the C library's own error texts, so they depend on the platform.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTextTest,
    ::testing::Values(
        FailureTextCase{"TheErrorTableAloneWithoutReasonOrHint",
                        ErrorNumber::kFileNotFound,
                        {},
                        "",
                        "File not found (error 53)"},
        FailureTextCase{"TheReasonAboutWhatTheMessageNames",
                        ErrorNumber::kDiskWriteProtect,
                        {ErrorNumber::kDiskWriteProtect, EACCES, "callers"},
                        "",
                        "Disk Write Protect (error 70): Permission denied"},
        FailureTextCase{"TheReasonAboutAnotherPath",
                        ErrorNumber::kDiskWriteProtect,
                        {ErrorNumber::kDiskWriteProtect, EACCES, ".logsnip-7-1.tmp"},
                        "",
                        "Disk Write Protect (error 70): .logsnip-7-1.tmp: Permission denied"},
        FailureTextCase{"TheReasonOfACallOnAHandle",
                        ErrorNumber::kDiskMediaError,
                        {ErrorNumber::kDiskMediaError, EIO, ""},
                        "",
                        "Disk Media Error (error 72): Input/output error"},
        FailureTextCase{"TheHintAlone",
                        ErrorNumber::kOverflow,
                        {},
                        "callers holds too many records",
                        "Overflow (error 6): callers holds too many records"},
        FailureTextCase{"TheReasonThenTheHint",
                        ErrorNumber::kDiskNotReady,
                        {ErrorNumber::kDiskNotReady, ENOENT, "/srv/a"},
                        "LOGSNIP_DRIVE_A names it",
                        "Disk not Ready (error 71): /srv/a: No such file or directory; "
                        "LOGSNIP_DRIVE_A names it"},
        FailureTextCase{"NoReasonFromAFailureOfAnotherNumber",
                        ErrorNumber::kOverflow,
                        {ErrorNumber::kFileAlreadyExists, EEXIST, "callers"},
                        "",
                        "Overflow (error 6)"},
        FailureTextCase{"NoReasonFromARefusalOfTheDisksOwn",
                        ErrorNumber::kFileNotFound,
                        {ErrorNumber::kFileNotFound, 0, "callers"},
                        "callers is a folder, not a file",
                        "File not found (error 53): callers is a folder, not a file"},
        FailureTextCase{"TheReasonAboutAPathOfControlCharacters",
                        ErrorNumber::kDiskNotReady,
                        {ErrorNumber::kDiskNotReady, ENOENT, "/srv/\x1b[2J\n"},
                        "",
                        "Disk not Ready (error 71): /srv/\\033[2J\\n: No such file or directory"}),
    [](const auto& param_info) { return std::string(param_info.param.what_it_shows); });

TEST(FailureMessageTest, NamesWhatFailedAndShowsAnEmptyNameAsSuch) {
  EXPECT_EQ(FailureMessage("x.log", "Bad file name (error 64)"),
            "logsnip: x.log: Bad file name (error 64)\n");
  // Without the placeholder, an empty name would leave nothing between the two colons.
  EXPECT_EQ(FailureMessage("", "Bad file name (error 64)"),
            "logsnip: (empty name): Bad file name (error 64)\n");
  // A raw line feed in the name would split the message over two lines; it is shown as a backslash
  // and an n, and the only real line feed is the one that ends the message.
  EXPECT_EQ(FailureMessage("x\n.log", "Bad file name (error 64)"),
            "logsnip: x\\n.log: Bad file name (error 64)\n");
}

// What a folder's owner writes into a link's target is shown, not acted on.
TEST(FailureMessageTest, ShowsALinksTargetAndItsFolderEscaped) {
  // The target appears twice in the text and the folder once, after -C, so the escape must be
  // applied in all three places. Here byte 0x1b becomes \033 and the bell becomes \a.
  EXPECT_EQ(SymbolicLinkReason("../\x1b]2;x\a/callers", "./../\x1b]2;x\a"),
            "it is a symbolic link to ../\\033]2;x\\a/callers, and a replace would put a plain "
            "file in place of the link while the logger writes on to ../\\033]2;x\\a/callers: "
            "run logsnip in the log's own folder (-C ./../\\033]2;x\\a)");
}

}  // namespace
}  // namespace logsnip
