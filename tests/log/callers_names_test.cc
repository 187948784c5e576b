// SPDX-License-Identifier: MIT
#include "log/callers_names.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "errors/error_number.h"
#include "support/core_values.h"
#include "support/error_of.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using testing::FieldOf;
using testing::NamesNewCallers;

using testing::ErrorOf;

// Drive A is the current directory spelt "./", C spelt ".", B another
// directory; D has no directory and E one that is missing.
class NamesNewCallersFileTest : public ::testing::Test {
 protected:
  // The directory is added after `drives_` is built but before any test body runs. It makes B a
  // ready drive on which the name simply does not match, unlike E.
  NamesNewCallersFileTest() : drives_(disk_, Directories()) { disk_.AddDirectory("/elsewhere"); }

  static DriveDirectories Directories() {
    // The position gives the drive: 0 is @, 1 is A, up to 5 for E. The slots of @ and D are both
    // empty, but @ still matches the current directory while D raises.
    return {"", "./", "/elsewhere", ".", "", "/nowhere"};  // drives @ to E
  }

  // Declared before `drives_`, whose construction uses it.
  MemDisk disk_;
  Drives drives_;
};

TEST_F(NamesNewCallersFileTest, KnowsTheNameInAnyCaseThroughAnyDriveOfTheCurrentDirectory) {
  struct Case {
    const char* text;
    bool names_it;
  };
  const std::vector<Case> cases = {
      {"callers.new", true},   {"CALLERS.NEW", true},    {"Callers.New.", true},
      {"@:callers.new", true}, {"a:callers.new", true},  {"A:CALLERS.NEW", true},
      {"c:callers.new", true}, {"b:callers.new", false}, {"callers", false},
      {"callers.ne", false},   {"a:callers", false},     {"callersx.new", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesNewCallers(drives_, FieldOf(c.text)), c.names_it) << c.text;
  }
  // Deciding what a name refers to must not create a file.
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kCreateInFolder).empty());
}

TEST_F(NamesNewCallersFileTest, RaisesForABadNameOrADriveThatIsNotReady) {
  struct Case {
    const char* text;
    ErrorNumber error;
  };
  for (Case c :
       {Case{"AB:callers.new", ErrorNumber::kBadFileName}, Case{".new", ErrorNumber::kBadFileName},
        Case{"d:callers.new", ErrorNumber::kDiskNotReady},
        Case{"e:callers.new", ErrorNumber::kDiskNotReady}}) {
    // The call sits in a lambda so that ErrorOf can run it and hand back the number of the error
    // it raises.
    EXPECT_EQ(ErrorOf([&] { NamesNewCallers(drives_, FieldOf(c.text)); }), c.error) << c.text;
  }
}

}  // namespace
}  // namespace logsnip
