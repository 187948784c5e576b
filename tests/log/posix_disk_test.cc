// SPDX-License-Identifier: MIT
// What PosixDisk does beyond the contracts that every Disk keeps.
#include "log/posix_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

TEST(ErrorNumberFromErrnoTest, AMissingDirectoryIsADriveNotReady) {
  struct Case {
    std::errc err;
    ErrorNumber number;
  };
  const std::vector<Case> cases = {
      {std::errc::no_such_file_or_directory, ErrorNumber::kDiskNotReady},
      {std::errc::not_a_directory, ErrorNumber::kDiskNotReady},
      {std::errc::permission_denied, ErrorNumber::kDiskWriteProtect},
      {std::errc::too_many_files_open, ErrorNumber::kTooManyFiles},
      {std::errc::io_error, ErrorNumber::kDiskMediaError},
  };
  for (const Case& c : cases) {
    int err = static_cast<int>(c.err);
    EXPECT_EQ(ErrorNumberFromErrno(err, ErrnoSubject::kDirectory), c.number)
        << std::make_error_code(c.err).message();
  }
  EXPECT_EQ(ErrorNumberFromErrno(0, ErrnoSubject::kDirectory), ErrorNumber::kNone);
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

// How the bytes go to the file.
enum class WriteKind : std::uint8_t { kAtAnOffset, kAppended };

// Runs in a child process: writes 2000 bytes under a file size limit of
// 1000 and exits with the error number of the write. The first write(2)
// stores the bytes up to the limit; the next, for the rest, fails.
[[noreturn]] void WriteBeyondAFileSizeLimit(const std::string& path, WriteKind kind) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = 1000;
  limit.rlim_max = 1000;
  setrlimit(RLIMIT_FSIZE, &limit);
  PosixDisk disk;
  FileHandle handle = -1;
  if (disk.CreateNew(path, &handle) != ErrorNumber::kNone) std::_Exit(1);
  std::vector<std::uint8_t> bytes(2000, 'x');
  if (kind == WriteKind::kAtAnOffset) std::_Exit(ToInt(disk.WriteAt(handle, 0, bytes)));
  if (disk.Close(handle) != ErrorNumber::kNone) std::_Exit(1);
  const std::filesystem::path where(path);
  FileHandle folder = -1;
  if (disk.OpenFolder(where.parent_path().string(), &folder) != ErrorNumber::kNone ||
      disk.OpenInFolder(folder, where.filename().string(), OpenIntent::kAppendNotFollowing,
                        &handle) != ErrorNumber::kNone) {
    std::_Exit(1);
  }
  std::_Exit(ToInt(disk.Append(handle, bytes)));
}

using PosixDiskDeathTest = PosixDiskTest;

TEST_F(PosixDiskDeathTest, AFileSizeLimitMakesAWriteFailWithDiskFull) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (WriteKind kind : {WriteKind::kAtAnOffset, WriteKind::kAppended}) {
    const std::string path = Path("limited" + std::to_string(static_cast<int>(kind)));
    EXPECT_EXIT(WriteBeyondAFileSizeLimit(path, kind),
                ::testing::ExitedWithCode(ToInt(ErrorNumber::kDiskFull)), "");
  }
}

// Runs in a child process: uses up every descriptor it may have, then
// looks in `dir` and exits with the error number of the look-up.
[[noreturn]] void FindWithoutAFreeDescriptor(const std::string& dir) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(1);
  limit.rlim_cur = std::min<rlim_t>(64, limit.rlim_max);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(1);
  while (open("/dev/null", O_RDONLY) >= 0) {
  }
  PosixDisk disk;
  std::string found;
  std::_Exit(ToInt(disk.Find(dir, "x", &found)));
}

TEST_F(PosixDiskDeathTest, FindWithoutAFreeDescriptorGivesTooManyFiles) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FindWithoutAFreeDescriptor(dir_),
              ::testing::ExitedWithCode(ToInt(ErrorNumber::kTooManyFiles)), "");
}

TEST_F(PosixDiskTest, FindInADirectoryItMayNotReadGivesWriteProtect) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  std::filesystem::create_directory(Path("closed"));
  std::filesystem::permissions(Path("closed"), std::filesystem::perms::none);
  std::string found;
  ErrorNumber result = disk_.Find(Path("closed"), "x", &found);
  std::filesystem::permissions(Path("closed"), std::filesystem::perms::owner_all);
  EXPECT_EQ(result, ErrorNumber::kDiskWriteProtect);
}

TEST_F(PosixDiskTest, SameDirectoryKnowsADirectoryByAnyPathThatLeadsToIt) {
  std::filesystem::create_directory(Path("sub"));
  std::filesystem::create_symlink(Path("sub"), Path("link"));
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const std::vector<Case> cases = {
      {".", cwd, true},
      {"./", cwd, true},
      {"./", ".", true},
      {Path("link"), Path("sub"), true},
      {Path("sub/.."), dir_, true},
      {dir_ + "/./sub", Path("sub"), true},
      {Path("link"), dir_, false},
  };
  for (const Case& c : cases) {
    bool same = !c.same;
    EXPECT_EQ(disk_.SameDirectory(c.a, c.b, &same), ErrorNumber::kNone) << c.a << " " << c.b;
    EXPECT_EQ(same, c.same) << c.a << " " << c.b;
  }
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

// Each failed call is kept with its errno and path, the disk's own refusals
// with errno 0, until the next failure; calls that succeed change nothing.
TEST_F(PosixDiskTest, KeepsTheLastFailureWithItsErrnoAndPath) {
  std::filesystem::create_directory(Path("sub"));
  FileHandle reader = -1;
  ASSERT_EQ(disk_.CreateNew(Path("file"), &reader), ErrorNumber::kNone);
  ASSERT_EQ(disk_.Close(reader), ErrorNumber::kNone);
  ASSERT_EQ(disk_.OpenForReading(Path("file"), &reader), ErrorNumber::kNone);
  EXPECT_EQ(disk_.LastFailure(), SystemFailure{});

  struct Case {
    const char* call;
    ErrorNumber (*fail)(PosixDisk& disk, const std::string& dir, FileHandle reader);
    SystemFailure failure;
  };
  const std::vector<Case> cases = {
      {"open of a missing file",
       [](PosixDisk& disk, const std::string& dir, FileHandle /*reader*/) {
         FileHandle handle = -1;
         return disk.OpenForReading(dir + "/missing", &handle);
       },
       {ErrorNumber::kFileNotFound, ENOENT, Path("missing")}},
      {"open of a folder for reading",
       [](PosixDisk& disk, const std::string& dir, FileHandle /*reader*/) {
         FileHandle handle = -1;
         return disk.OpenForReading(dir + "/sub", &handle);
       },
       {ErrorNumber::kFileNotFound, 0, Path("sub")}},
      {"open of a folder for appending",
       [](PosixDisk& disk, const std::string& dir, FileHandle /*reader*/) {
         FileHandle folder = -1;
         FileHandle handle = -1;
         if (disk.OpenFolder(dir, &folder) != ErrorNumber::kNone) return ErrorNumber::kNone;
         const ErrorNumber opened =
             disk.OpenInFolder(folder, "sub", OpenIntent::kAppendNotFollowing, &handle);
         disk.Close(folder);
         return opened;
       },
       {ErrorNumber::kFileNotFound, EISDIR, "sub"}},
      {"creation over a file",
       [](PosixDisk& disk, const std::string& dir, FileHandle /*reader*/) {
         FileHandle handle = -1;
         return disk.CreateNew(dir + "/file", &handle);
       },
       {ErrorNumber::kFileAlreadyExists, EEXIST, Path("file")}},
      {"listing of a missing folder",
       [](PosixDisk& disk, const std::string& dir, FileHandle /*reader*/) {
         std::vector<std::string> names;
         return disk.ListFiles(dir + "/gone", &names);
       },
       {ErrorNumber::kDiskNotReady, ENOENT, Path("gone")}},
      {"listing of a file",
       [](PosixDisk& disk, const std::string& dir, FileHandle /*reader*/) {
         std::vector<std::string> names;
         return disk.ListFiles(dir + "/file", &names);
       },
       {ErrorNumber::kDiskNotReady, ENOTDIR, Path("file")}},
      {"publishing over a folder",
       [](PosixDisk& disk, const std::string& dir, FileHandle /*reader*/) {
         FileHandle folder = -1;
         bool left = false;
         if (disk.OpenFolder(dir, &folder) != ErrorNumber::kNone) return ErrorNumber::kNone;
         const ErrorNumber published = disk.PublishInFolder(folder, "file", "sub", &left);
         disk.Close(folder);
         return published;
       },
       {ErrorNumber::kFileAlreadyExists, EEXIST, ""}},
      {"a write through a handle opened for reading",
       [](PosixDisk& disk, const std::string& /*dir*/, FileHandle read_only) {
         const std::vector<std::uint8_t> bytes(64, ' ');
         return disk.WriteAt(read_only, 0, bytes);
       },
       {ErrorNumber::kDiskMediaError, EBADF, ""}},
      {"a file taken for a folder",
       [](PosixDisk& disk, const std::string& dir, FileHandle /*reader*/) {
         bool same = false;
         return disk.SameDirectory(dir + "/sub", dir + "/file", &same);
       },
       {ErrorNumber::kDiskNotReady, 0, Path("file")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fail(disk_, dir_, reader), c.failure.number) << c.call;
    EXPECT_EQ(disk_.LastFailure(), c.failure) << c.call;
    std::uint64_t size = 0;
    ASSERT_EQ(disk_.Size(reader, &size), ErrorNumber::kNone);
    EXPECT_EQ(disk_.LastFailure(), c.failure) << c.call << ", then a call that succeeds";
  }
  EXPECT_EQ(disk_.Close(reader), ErrorNumber::kNone);
}

}  // namespace
}  // namespace logsnip
