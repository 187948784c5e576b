// SPDX-License-Identifier: MIT
#include "log/rename_probe.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "errors/error_number.h"
#include "log/drives.h"
#include "support/core_values.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using testing::FieldOf;
using testing::Probe;

class RenameProbeTest : public ::testing::Test {
 protected:
  // The probe goes through the faulty disk while the files are put on the inner one, so the setup
  // does not use up any armed fault.
  RenameProbeTest() : drives_(faulty_, Directories()) {
    disk_.AddDirectory("/floppy");
    disk_.AddFile("callers", "x");
    disk_.AddFile("Saved.Log", "x");
    disk_.AddFile("/floppy/save.dat", "x");
  }
  static DriveDirectories Directories() {
    // Drives that get no entry here, such as C, have no directory, and probing them reports that
    // the disk is not ready.
    DriveDirectories directories;
    directories[1] = "/floppy";       // A:
    directories[2] = "/not/mounted";  // B: names a directory that is not there
    return directories;
  }

  // The number that probing `name` raises; the probe always raises.
  ErrorNumber Probe(const std::string& name) {
    // The member hides the helper of the same name, so the call inside has to be qualified or it
    // would call itself. The error number is the probe's result, even for a name that was found.
    try {
      testing::Probe(drives_, FieldOf(name));
    } catch (const ProgramError& error) {
      return error.number();
    }
    ADD_FAILURE() << "the probe of \"" << name << "\" returned";
    return ErrorNumber::kNone;
  }

  // The order of these members matters: `faulty_` refers to `disk_` and `drives_` to `faulty_`,
  // and members are constructed in the order declared.
  MemDisk disk_;
  FaultyDisk faulty_{disk_};
  Drives drives_;
};

TEST_F(RenameProbeTest, RaisesFoundAbsentOrBadForEachName) {
  struct Case {
    std::string name;
    ErrorNumber result;
  };
  // Case, trailing spaces and a trailing dot make no difference to a match. An empty name, blanks
  // or a bare drive are well formed but match nothing, and a slash does not lead into a directory.
  // Nine characters before the dot or a second dot make the name bad.
  const std::vector<Case> cases = {
      {"callers", ErrorNumber::kFileAlreadyExists},
      {"callers   ", ErrorNumber::kFileAlreadyExists},
      {"callers.", ErrorNumber::kFileAlreadyExists},
      {"CALLERS", ErrorNumber::kFileAlreadyExists},
      {"@:Callers", ErrorNumber::kFileAlreadyExists},
      {"saved.log", ErrorNumber::kFileAlreadyExists},
      {"a:SAVE.DAT", ErrorNumber::kFileAlreadyExists},
      {"callers.new", ErrorNumber::kFileNotFound},
      {"save.dat", ErrorNumber::kFileNotFound},
      {"a:callers", ErrorNumber::kFileNotFound},
      {"", ErrorNumber::kFileNotFound},
      {"     ", ErrorNumber::kFileNotFound},
      {"A:", ErrorNumber::kFileNotFound},
      {"floppy/save.dat", ErrorNumber::kFileNotFound},
      {".dat", ErrorNumber::kBadFileName},
      {"A.B.X", ErrorNumber::kBadFileName},
      {"ABCDEFGHI.TXT", ErrorNumber::kBadFileName},
      {"Z:SAVE", ErrorNumber::kBadFileName},
      {"LPT1:", ErrorNumber::kBadFileName},
      {"AB:SAVE", ErrorNumber::kBadFileName},
      {"c:save", ErrorNumber::kDiskNotReady},  // no directory for drive C
      {"b:save", ErrorNumber::kDiskNotReady},  // a directory that is not there
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Probe(c.name), c.result) << '"' << c.name << '"';
  }
}

TEST_F(RenameProbeTest, ChangesNothingAndLeavesNothingOpen) {
  const std::vector<std::string> before = disk_.FileNames(".");
  // These reach a found name, one in another case, an absent one, another drive and a bad name;
  // the results do not matter here.
  for (const char* name : {"callers", "CALLERS", "absent", "a:save.dat", ".bad"}) Probe(name);
  EXPECT_EQ(disk_.FileNames("."), before);
  EXPECT_EQ(disk_.FileNames("/floppy"), std::vector<std::string>{"save.dat"});
  EXPECT_EQ(disk_.OpenHandleCount(), 0);
  // The answer has to come without opening or creating a file, so that probing a name cannot alter
  // what is stored under it.
  for (DiskCall call : {DiskCall::kOpenInFolder, DiskCall::kCreateInFolder, DiskCall::kWrite}) {
    EXPECT_TRUE(disk_.CallsOf(call).empty());
  }
}

TEST_F(RenameProbeTest, AFailingDriveRaisesItsOwnNumber) {
  faulty_.FailAt(DiskCall::kListFolder, 1, ErrorNumber::kDiskMediaError);
  EXPECT_EQ(Probe("callers"), ErrorNumber::kDiskMediaError);
  // The first folder listing failed; the second probe must list again rather than remember that
  // failure.
  EXPECT_EQ(Probe("callers"), ErrorNumber::kFileAlreadyExists);
}

}  // namespace
}  // namespace logsnip
