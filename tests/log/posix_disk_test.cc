// What PosixDisk does beyond the contracts that every Disk keeps.
#include "log/posix_disk.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace logsnip {
namespace {

class PosixDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "posix_disk_XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  PosixDisk disk_;
  std::string dir_;
};

TEST(ErrorNumberFromErrnoTest, GivesEachFailureItsNumber) {
  struct Case {
    std::errc err;
    ErrorNumber number;
  };
  const std::vector<Case> cases = {
      {std::errc::no_such_file_or_directory, ErrorNumber::kFileNotFound},
      {std::errc::file_exists, ErrorNumber::kFileAlreadyExists},
      {std::errc::no_space_on_device, ErrorNumber::kDiskFull},
      {std::errc::file_too_large, ErrorNumber::kDiskFull},
      {std::errc::filename_too_long, ErrorNumber::kBadFileName},
      {std::errc::invalid_argument, ErrorNumber::kBadFileName},
      {std::errc::is_a_directory, ErrorNumber::kBadFileName},
      {std::errc::illegal_byte_sequence, ErrorNumber::kBadFileName},
      {std::errc::too_many_files_open, ErrorNumber::kTooManyFiles},
      {std::errc::too_many_files_open_in_system, ErrorNumber::kTooManyFiles},
      {std::errc::read_only_file_system, ErrorNumber::kDiskWriteProtect},
      {std::errc::permission_denied, ErrorNumber::kDiskWriteProtect},
      {std::errc::operation_not_permitted, ErrorNumber::kDiskWriteProtect},
      {std::errc::not_a_directory, ErrorNumber::kDiskNotReady},
      {std::errc::no_such_device_or_address, ErrorNumber::kDiskNotReady},
      {std::errc::no_such_device, ErrorNumber::kDiskNotReady},
      {std::errc::not_connected, ErrorNumber::kDiskNotReady},
      {std::errc::io_error, ErrorNumber::kDiskMediaError},
      {std::errc::bad_file_descriptor, ErrorNumber::kDiskMediaError},
      {std::errc::too_many_symbolic_link_levels, ErrorNumber::kDiskMediaError},
  };
  for (const Case& c : cases) {
    int err = static_cast<int>(c.err);
    EXPECT_EQ(ErrorNumberFromErrno(err), c.number) << std::make_error_code(c.err).message();
  }
  EXPECT_EQ(ErrorNumberFromErrno(0), ErrorNumber::kNone);
}

TEST_F(PosixDiskTest, CreationNeverFollowsAFinalSymbolicLink) {
  std::filesystem::create_symlink(Path("target"), Path("link"));
  FileHandle handle = -1;
  EXPECT_EQ(disk_.CreateNew(Path("link"), &handle), ErrorNumber::kFileAlreadyExists);
  EXPECT_FALSE(std::filesystem::exists(Path("target")));
}

TEST_F(PosixDiskTest, ReadingFollowsASymbolicLinkToAFile) {
  FileHandle handle = -1;
  ASSERT_EQ(disk_.CreateNew(Path("file"), &handle), ErrorNumber::kNone);
  disk_.Close(handle);
  std::filesystem::create_symlink(Path("file"), Path("link"));
  EXPECT_EQ(disk_.OpenForReading(Path("link"), &handle), ErrorNumber::kNone);
  disk_.Close(handle);
  std::string found;
  EXPECT_EQ(disk_.Find(dir_, "LINK", &found), ErrorNumber::kNone);
  EXPECT_EQ(found, "link");
}

TEST_F(PosixDiskTest, APipeIsNoFileAndOpeningItDoesNotWait) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  FileHandle handle = -1;
  EXPECT_EQ(disk_.OpenForReading(Path("pipe"), &handle), ErrorNumber::kFileNotFound);
  std::string found;
  EXPECT_EQ(disk_.Find(dir_, "pipe", &found), ErrorNumber::kFileNotFound);
}

TEST_F(PosixDiskTest, ANewFileTakesTheUmask) {
  mode_t old_mask = umask(027);
  FileHandle handle = -1;
  ErrorNumber created = disk_.CreateNew(Path("masked"), &handle);
  umask(old_mask);
  ASSERT_EQ(created, ErrorNumber::kNone);
  disk_.Close(handle);
  struct stat st {};
  ASSERT_EQ(stat(Path("masked").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Runs in a child process: writes 2000 bytes under a file size limit of
// 1000 and exits with the error number of the write.
[[noreturn]] void WriteBeyondAFileSizeLimit(const std::string& path) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = 1000;
  limit.rlim_max = 1000;
  setrlimit(RLIMIT_FSIZE, &limit);
  PosixDisk disk;
  FileHandle handle = -1;
  if (disk.CreateNew(path, &handle) != ErrorNumber::kNone) std::_Exit(1);
  std::vector<std::uint8_t> bytes(2000, 'x');
  std::_Exit(ToInt(disk.WriteAt(handle, 0, bytes)));
}

using PosixDiskDeathTest = PosixDiskTest;

TEST_F(PosixDiskDeathTest, AFileSizeLimitMakesAWriteFailWithDiskFull) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WriteBeyondAFileSizeLimit(Path("limited")),
              ::testing::ExitedWithCode(ToInt(ErrorNumber::kDiskFull)), "");
}

TEST_F(PosixDiskTest, AWriteProtectedDirectoryRefusesNewFiles) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  std::filesystem::create_directory(Path("ro"));
  std::filesystem::permissions(
      Path("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  FileHandle handle = -1;
  EXPECT_EQ(disk_.CreateNew(Path("ro/new"), &handle), ErrorNumber::kDiskWriteProtect);
  std::filesystem::permissions(Path("ro"), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace logsnip
