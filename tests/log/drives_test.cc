// SPDX-License-Identifier: MIT
#include "log/drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <optional>
#include <string>

#include "errors/error_number.h"
#include "log/name_field.h"
#include "support/core_values.h"
#include "support/error_of.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using testing::CreatedFor;
using testing::DirectoryOf;
using testing::FieldOf;
using testing::FindExistingOf;
using testing::SameDirectoryOf;

using testing::ErrorOf;

// Sets up a disk in memory and a table of drive directories, then checks how a drive letter and a
// file name lead to a directory, an existing file or a new file. The table is indexed by drive: 0
// is the current directory, 1 is A, and so on to 25 for Y. The fixture fills in only A and C, so
// tests can use B as a drive without a directory. Tests that need another table or a disk that
// fails build their own Drives over the same disk. Errors are compared as the numbers that ErrorOf
// gets from the call.
class DrivesTest : public ::testing::Test {
 protected:
  DrivesTest() {
    disk_.AddDirectory("/drive/a");
    // The slash at the end is deliberate: a file created on C must still lie at "/drive/c/save",
    // with one slash between directory and name.
    disk_.AddDirectory("/drive/c/");
    DriveDirectories directories;
    directories[1] = "/drive/a";
    directories[3] = "/drive/c/";
    drives_.emplace(disk_, directories);
  }
  Drives& drives() { return *drives_; }

  // Declared before drives_, so it is built first and destroyed last; the Drives object works on
  // this disk.
  MemDisk disk_;
  std::optional<Drives> drives_;
};

TEST_F(DrivesTest, DriveZeroAndTheAtSignAreTheCurrentDirectory) {
  EXPECT_EQ(DirectoryOf(drives(), FieldOf("callers")), ".");
  EXPECT_EQ(DirectoryOf(drives(), FieldOf("@:callers")), ".");
  EXPECT_EQ(DirectoryOf(drives(), FieldOf("a:callers")), "/drive/a");
}

TEST_F(DrivesTest, ADriveWithoutADirectoryIsNotReady) {
  // Both cases of a letter mean the same drive. "b:" has no file name either, but the drive is
  // judged first: on the ready drive A, "a:" gives kFileNotFound instead.
  for (const char* name : {"b:save", "B:save", "y:save", "b:"}) {
    NameField field = FieldOf(name);
    EXPECT_EQ(ErrorOf([&] { DirectoryOf(drives(), field); }), ErrorNumber::kDiskNotReady) << name;
    EXPECT_EQ(ErrorOf([&] { FindExistingOf(drives(), field); }), ErrorNumber::kDiskNotReady)
        << name;
    EXPECT_EQ(ErrorOf([&] { CreatedFor(drives(), field); }), ErrorNumber::kDiskNotReady) << name;
  }
}

TEST_F(DrivesTest, ADriveWhoseDirectoryIsMissingIsNotReadyAtLookUp) {
  DriveDirectories directories;
  // Drive E has an entry in the table, but the disk holds no such directory, so the error can only
  // come from looking at the disk.
  directories[5] = "/nowhere";
  Drives drives(disk_, directories);
  EXPECT_EQ(ErrorOf([&] { FindExistingOf(drives, FieldOf("e:x")); }), ErrorNumber::kDiskNotReady);
  EXPECT_EQ(ErrorOf([&] { CreatedFor(drives, FieldOf("e:x")); }), ErrorNumber::kDiskNotReady);
}

TEST_F(DrivesTest, FindsAnExistingFileInAnyLetterCase) {
  disk_.AddFile("CALLERS", "x");
  disk_.AddFile("/drive/a/Save.Dat", "x");
  disk_.AddFile("/drive/c/log", "x");
  EXPECT_EQ(FindExistingOf(drives(), FieldOf("callers")), "CALLERS");
  // A dot with nothing after it is an empty extension, so "callers." and "callers" are the same
  // name.
  EXPECT_EQ(FindExistingOf(drives(), FieldOf("callers.")), "CALLERS");
  // The result is the name as the disk spells it, without the drive's directory.
  EXPECT_EQ(FindExistingOf(drives(), FieldOf("A:SAVE.DAT")), "Save.Dat");
  EXPECT_EQ(FindExistingOf(drives(), FieldOf("c:log")), "log");
  // With both spellings present the exact one wins. Byte order alone would still give "CALLERS",
  // as 'C' sorts before 'c'.
  disk_.AddFile("callers", "y");
  EXPECT_EQ(FindExistingOf(drives(), FieldOf("callers")), "callers");
  EXPECT_EQ(ErrorOf([&] { FindExistingOf(drives(), FieldOf("callers.new")); }),
            ErrorNumber::kFileNotFound);
}

TEST_F(DrivesTest, NamesTheHostCannotHoldFindNothingAndCannotBeCreated) {
  disk_.AddFile("sub/save", "x");  // "sub/save" must never reach the file "save" in "sub"
  // Blank names, a drive without a name, and names with a slash. Each gives one error for a
  // look-up and another for a creation, so a caller can tell a missing file from a name that can't
  // be used.
  for (const char* name : {"", "   ", "a:", "sub/save", "/etc", "a/"}) {
    NameField field = FieldOf(name);
    EXPECT_EQ(ErrorOf([&] { FindExistingOf(drives(), field); }), ErrorNumber::kFileNotFound)
        << '"' << name << '"';
    EXPECT_EQ(ErrorOf([&] { CreatedFor(drives(), field); }), ErrorNumber::kBadFileName)
        << '"' << name << '"';
  }
  // No folder was listed for any of these names: they are refused by their text alone.
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kListFolder).empty());
}

TEST_F(DrivesTest, ANewFileMayHaveNoNameOfAnyCaseInItsDirectory) {
  disk_.AddFile("callers", "x");
  disk_.AddDirectory("subdir");
  disk_.AddDirectory("/drive/a");
  disk_.AddDirectory("/drive/c");
  EXPECT_EQ(ErrorOf([&] { CreatedFor(drives(), FieldOf("CALLERS")); }),
            ErrorNumber::kFileAlreadyExists);
  // The clash with "callers" is found before the disk is asked to create anything. This is checked
  // ahead of the loop below, whose creations do reach the disk.
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kCreateInFolder).empty());
  struct Case {
    const char* name;
    const char* path;  // where the new file lies
  };
  // A name without a dot is cut after eight characters and the rest becomes the extension:
  // "ABCDEFGHIJ" gives "ABCDEFGH" and "IJ".
  for (Case c : {Case{"callers.new", "callers.new"}, Case{"a:save.dat", "/drive/a/save.dat"},
                 Case{"c:save", "/drive/c/save"}, Case{"ABCDEFGHIJ", "ABCDEFGH.IJ"}}) {
    RecordFile file = CreatedFor(drives(), FieldOf(c.name));
    EXPECT_TRUE(disk_.HasFile(c.path)) << c.name;
    EXPECT_EQ(disk_.FactsOf(c.path)->mode, 0644u) << c.name << ": 0666 less the umask";
  }
  // A directory is no file: creating over it fails there, with its own number.
  EXPECT_EQ(ErrorOf([&] { CreatedFor(drives(), FieldOf("subdir")); }),
            ErrorNumber::kFileAlreadyExists);
}

TEST_F(DrivesTest, BytesAbove127BecomeTheirCodePage437Characters) {
  disk_.AddFile(
      "M\xC3\xBC"
      "ller.\xC3\xA9t\xC3\xA9",
      "x");  // Müller.été
  // One byte in the field becomes two in the UTF-8 host name: 0x81 is ü (C3 BC) and 0x82 is é (C3
  // A9).
  NameField field = FieldOf("M\x81ller.\x82t\x82");
  EXPECT_EQ(FindExistingOf(drives(), field),
            "M\xC3\xBC"
            "ller.\xC3\xA9t\xC3\xA9");
  // Creation converts names too, not just look-up; the returned file is not needed, only its name
  // on the disk.
  static_cast<void>(CreatedFor(drives(), FieldOf("\xE1")));
  EXPECT_TRUE(disk_.HasFile("\xC3\x9F"));  // ß
}

TEST_F(DrivesTest, SameDirectoryLooksAtTheDirectoriesNotAtHowTheyAreSpelt) {
  // Drives @ to D; the rest have no directory.
  const DriveDirectories directories = {"", "./", "/drive/a/", "/drive/a", "."};
  Drives drives(disk_, directories);
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // "" and "./" and "." all mean the current directory, so @, A and D agree; B and C differ only
  // in the final slash. The last two cases pair directories that really differ.
  for (Case c : {Case{"x", "a:x", true}, Case{"@:x", "d:y", true}, Case{"a:x", "d:x", true},
                 Case{"b:x", "c:x", true}, Case{"x", "b:x", false}, Case{"a:x", "c:x", false}}) {
    EXPECT_EQ(SameDirectoryOf(drives, FieldOf(c.a), FieldOf(c.b)), c.same) << c.a << " " << c.b;
  }
}

TEST_F(DrivesTest, SameDirectoryRaisesForADriveThatIsNotReadyOrADiskError) {
  DriveDirectories directories;
  directories[1] = "/drive/a";
  directories[5] = "/nowhere";
  FaultyDisk faulty(disk_);
  Drives drives(faulty, directories);
  const NameField here = FieldOf("x");
  EXPECT_EQ(ErrorOf([&] { SameDirectoryOf(drives, here, FieldOf("b:x")); }),
            ErrorNumber::kDiskNotReady);
  EXPECT_EQ(ErrorOf([&] { SameDirectoryOf(drives, FieldOf("e:x"), here); }),
            ErrorNumber::kDiskNotReady);
  // Counts from the calls already made, so that the very next examination of an open directory
  // fails. Both drives are ready here, and the disk's own error must come through, not
  // kDiskNotReady.
  faulty.FailAt(DiskCall::kExamineOpen, faulty.CallCount(DiskCall::kExamineOpen) + 1,
                ErrorNumber::kDiskMediaError);
  EXPECT_EQ(ErrorOf([&] { SameDirectoryOf(drives, here, FieldOf("a:x")); }),
            ErrorNumber::kDiskMediaError);
}

TEST(DrivesEnvironmentTest, ReadsTheDriveDirectoriesFromTheEnvironment) {
  setenv("LOGSNIP_DRIVE_A", "/mnt/floppy", 1);
  setenv("LOGSNIP_DRIVE_Y", "/y", 1);
  // Removes a value the test run may have inherited, which would make the empty entry for B fail.
  unsetenv("LOGSNIP_DRIVE_B");
  DriveDirectories directories = Drives::DirectoriesFromEnvironment();
  // The environment belongs to the whole process, so the variables are removed as soon as they
  // have been read, before later tests can see them.
  unsetenv("LOGSNIP_DRIVE_A");
  unsetenv("LOGSNIP_DRIVE_Y");
  EXPECT_EQ(directories[0], "");
  EXPECT_EQ(directories[1], "/mnt/floppy");
  EXPECT_EQ(directories[2], "");
  EXPECT_EQ(directories[25], "/y");
}

}  // namespace
}  // namespace logsnip
