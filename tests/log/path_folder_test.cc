// SPDX-License-Identifier: MIT
#include "log/path_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace logsnip {
namespace {

// Checks that FolderOf cuts a path after its last slash and gives "." when the path has none.
struct FolderCase {
  std::string path;
  std::string folder;  // FolderOf the path
};

TEST(PathFolderTest, TheFolderIsThePathUpToItsLastSlashAsItSpellsIt) {
  // "a//x" keeps both slashes and "./x" its "./", so nothing is normalised.
  for (const FolderCase& c : {
           FolderCase{"x.log", "."},
           FolderCase{"logs/x.log", "logs/"},
           FolderCase{"/x.log", "/"},
           FolderCase{"/drive/a/x.log", "/drive/a/"},
           FolderCase{"a//x", "a//"},
           FolderCase{"./x", "./"},
       }) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
  }
}

}  // namespace
}  // namespace logsnip
