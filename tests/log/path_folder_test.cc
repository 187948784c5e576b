// SPDX-License-Identifier: MIT
#include "log/path_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace logsnip {
namespace {

struct FolderCase {
  std::string path;
  std::string folder;  // FolderOf the path
  std::string beside;  // PathBeside the path, of "n"
};

TEST(PathFolderTest, TheFolderIsThePathUpToItsLastSlashAsItSpellsIt) {
  // The folder keeps its closing slashes, even doubled ones, so a name can be put straight after
  // it. A path without a slash differs: its folder is ".", yet the file beside it is plain "n",
  // not "./n".
  for (const FolderCase& c : {
           FolderCase{"x.log", ".", "n"},
           FolderCase{"logs/x.log", "logs/", "logs/n"},
           FolderCase{"/x.log", "/", "/n"},
           FolderCase{"/drive/a/x.log", "/drive/a/", "/drive/a/n"},
           FolderCase{"a//x", "a//", "a//n"},
           FolderCase{"./x", "./", "./n"},
       }) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(PathBeside(c.path, "n"), c.beside) << c.path;
  }
}

}  // namespace
}  // namespace logsnip
