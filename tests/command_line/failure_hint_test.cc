// SPDX-License-Identifier: MIT
// The hints of the command-line job's failure messages, over the in-memory
// disk: a folder "bbs" holds "callers", the saved name's folder "dec87",
// and "callers.new" as a folder; drive A is "drive-a", drive B has none.
#include "command_line/failure_hint.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/mem_disk.h"

namespace logsnip {
namespace {

// Runs FailureHint on one failure scene at a time, over a small in-memory disk and drive table,
// and compares the whole hint string. A scene gives the error number, the name that failed, the
// --saved name and, for some overflows, a record count. An empty expected hint means that no
// advice is given. The folder case that needs a different disk has a test of its own at the end.
struct HintCase {
  const char* what_it_shows;
  FailureScene scene;
  std::string hint;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HintCase; a failing case then prints its label instead of raw bytes.
void PrintTo(const HintCase& c, std::ostream* out) {
  *out << c.what_it_shows;
}

class FailureHintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(FailureHintTest, TellsWhatHelps) {
  MemDisk disk;
  disk.AddFile("callers", "records");
  disk.AddDirectory("dec87");
  disk.AddDirectory("callers.new");
  DriveDirectories directories;
  // Slot 1 is drive A. No slot is set for B, so "b:x.log" gets the advice to set the variable,
  // while "A:X.LOG" is told what the variable names.
  directories[1] = "drive-a";
  Drives drives(disk, directories);
  EXPECT_EQ(FailureHint(drives, GetParam().scene), GetParam().hint);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, FailureHintTest,
    ::testing::Values(
        HintCase{"ANameWithASlash",
                 {ErrorNumber::kBadFileName, "sub/x", "sub/x"},
                 "a name holds no \"/\": give the folder by -C DIR or a drive letter"},
        HintCase{"AnEmptyName", {ErrorNumber::kBadFileName, "", ""}, "--saved needs a name"},
        HintCase{"AnotherBadName", {ErrorNumber::kBadFileName, "x..y", "x..y"}, ""},
        HintCase{"ADriveWithoutAFolder",
                 {ErrorNumber::kDiskNotReady, "b:x.log", "b:x.log"},
                 "set LOGSNIP_DRIVE_B to the folder of drive B:"},
        HintCase{"ADriveWithAFolder",
                 {ErrorNumber::kDiskNotReady, "A:X.LOG", "A:X.LOG"},
                 "LOGSNIP_DRIVE_A names the folder of drive A:"},
        HintCase{"TheCurrentDrive", {ErrorNumber::kDiskNotReady, "x.log", "x.log"}, ""},
        HintCase{"ASavedNameThatIsAFolder",
                 {ErrorNumber::kFileAlreadyExists, "dec87", "dec87"},
                 "dec87 is a folder, not a file"},
        HintCase{"ANewCallersFileThatIsAFolder",
                 {ErrorNumber::kFileAlreadyExists, "callers.new", "x.log"},
                 "callers.new is a folder, not a file"},
        HintCase{"ACallersFileThatIsAFile", {ErrorNumber::kFileNotFound, "callers", "x.log"}, ""},
        HintCase{"ASavedFileOfThatName",
                 {ErrorNumber::kFileAlreadyExists, "y.log", "y.log"},
                 "logsnip writes over no file: move it away, or give --saved another name"},
        // A log of any size is split: an overflow has no hint.
        HintCase{"AnOverflow", {ErrorNumber::kOverflow, "callers", "x.log"}, ""},
        HintCase{"AFolderOfTheJob", {ErrorNumber::kDiskNotReady, "drive-a", "A:X.LOG"}, ""}),
    [](const auto& param_info) { return std::string(param_info.param.what_it_shows); });

// A folder named callers is found by no look-up of the file.
TEST(CallersFolderHintTest, KnowsACallersFolder) {
  MemDisk disk;
  disk.AddDirectory("callers");
  Drives drives(disk, {});
  // The table has this same scene with callers as a file and expects no hint, so the disk's
  // contents alone decide.
  EXPECT_EQ(FailureHint(drives, {ErrorNumber::kFileNotFound, "callers", "x.log"}),
            "callers is a folder, not a file");
}

}  // namespace
}  // namespace logsnip
