// SPDX-License-Identifier: MIT
// The look-up of a name in a folder that the job opened: the case rule of
// every look-up, over the entries as they are, so that only ordinary files
// (and, where asked, symbolic links) count and no link is followed.
#include "command_line/folder.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "log/posix_disk.h"

namespace logsnip {
namespace {

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "folder_XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void AddFile(const std::string& name) const { std::ofstream(dir_ / name) << "x"; }

  PosixDisk disk_;
  std::filesystem::path dir_;
};

TEST_F(FolderTest, FindsAnOrdinaryFileByTheCaseRuleWithoutFollowingLinks) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> links;  // each a link to the first file
    std::vector<std::string> folders;
    std::string name;
    bool links_too;
    std::optional<std::string> found;
  };
  const std::vector<Case> cases = {
      {"TheExactName", {"CALLERS", "callers"}, {}, {}, "callers", false, "callers"},
      {"TheLowestOtherCase", {"real", "Callers", "cALLERS"}, {}, {}, "callers", false, "Callers"},
      {"NoneOfThatName", {"callers.new"}, {}, {}, "callers", false, std::nullopt},
      {"ALinkIsNoFile", {"real"}, {"callers"}, {}, "callers", false, std::nullopt},
      {"ALinkIsPassedOver", {"real", "CALLERS"}, {"callers"}, {}, "callers", false, "CALLERS"},
      {"ALinkWhereAsked", {"real"}, {"callers"}, {}, "callers", true, "callers"},
      {"AFolderIsNoFile", {"real"}, {}, {"callers"}, "callers", true, std::nullopt},
      {"NoUsableName", {"real"}, {}, {}, "..", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    for (const std::string& name : c.files) AddFile(name);
    for (const std::string& name : c.links) {
      std::filesystem::create_symlink(dir_ / c.files.front(), dir_ / name);
    }
    for (const std::string& name : c.folders) std::filesystem::create_directory(dir_ / name);
    std::optional<Folder> folder;
    ASSERT_FALSE(Folder::Open(disk_, dir_.string(), &folder));
    std::optional<std::string> found;
    EXPECT_FALSE(folder->Find(c.name, &found, c.links_too));
    EXPECT_EQ(found, c.found);
  }
}

// What a disk or core call returned, as a failure of the job: no failure
// for success; else its number and errno, and the path it names where it
// names one, the given one where it names none.
TEST(DiskFailureTest, TakesTheNumberErrnoAndPathOfTheReturnedFailure) {
  struct Case {
    const char* what;
    SystemFailure returned;
    std::string given;
    bool failed;
    int system_error;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"Success", {}, "callers", false, 0, ""},
      {"ItsOwnPath",
       {ErrorNumber::kFileNotFound, ENOENT, "CALLERS"},
       "callers",
       true,
       ENOENT,
       "CALLERS"},
      {"TheGivenPath",
       {ErrorNumber::kDiskFull, ENOSPC, ""},
       "callers.new",
       true,
       ENOSPC,
       "callers.new"},
      {"ARefusal", Refusal(ErrorNumber::kBadFileName), "", true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JobFailure failure = JobFailureOf(c.returned, JobAction::kWrite, c.given);
    EXPECT_EQ(static_cast<bool>(failure), c.failed);
    if (!c.failed) continue;
    EXPECT_EQ(failure.number, c.returned.number);
    EXPECT_EQ(failure.action, JobAction::kWrite);
    EXPECT_EQ(failure.system_error, c.system_error);
    EXPECT_EQ(failure.path, c.path);
    EXPECT_TRUE(failure.file.empty());
  }
}

}  // namespace
}  // namespace logsnip
