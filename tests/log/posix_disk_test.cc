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

// Runs PosixDisk against the real file system: links, pipes, access modes, resource limits and the
// failures that system calls give. A test has a temporary directory of its own, made in SetUp and
// removed in TearDown, and reaches entries in it through the handle from Folder() or by full path
// from Path(). Failures are compared as whole SystemFailure values, so error number, errno and
// name must all agree. Limits that would cripple the test process are set in child processes,
// which report the error number as their exit status.
class PosixDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so it needs a writable buffer. dir_
    // takes a copy before that buffer goes out of scope.
    std::string pattern = (std::filesystem::temp_directory_path() / "posix_disk_XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override {
    // The handle is still -1 when the test never called Folder(), and then there is nothing to
    // close.
    if (folder_ >= 0) {
      EXPECT_TRUE(disk_.Close(folder_).ok());
    }
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The test's directory, opened once.
  FileHandle Folder() {
    // The handle is kept in folder_, so repeated calls in one test give the same one, and TearDown
    // closes it once.
    if (folder_ < 0) {
      EXPECT_TRUE(disk_.OpenFolder(dir_, &folder_).ok());
    }
    return folder_;
  }

  PosixDisk disk_;
  std::string dir_;
  FileHandle folder_ = -1;
};

TEST(ErrorNumberFromErrnoTest, GivesEachFailureItsNumber) {
  struct Case {
    std::errc err;
    ErrorNumber number;
  };
  // Several errnos share one number, so a caller that must tell them apart needs the errno itself.
  // EFBIG counts as a full disk, which the file size limit test further down relies on.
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
    // The values of std::errc are the errno constants, so the cast gives the number a system call
    // would leave.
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
  // ENOENT gives kFileNotFound for a file but kDiskNotReady when the subject is a directory. The
  // other errnos listed here give the same number for both subjects.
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
  // The link's target does not exist. A creation that followed the link would succeed and make
  // "target", which is what the last check of this test rules out.
  std::filesystem::create_symlink(Path("target"), Path("link"));
  FileHandle handle = -1;
  EXPECT_EQ(disk_.CreateInFolder(Folder(), "link", NewFileAccess::kAsUmaskLets, &handle),
            (SystemFailure{ErrorNumber::kFileAlreadyExists, EEXIST, "link"}));
  EXPECT_FALSE(std::filesystem::exists(Path("target")));
}

TEST_F(PosixDiskTest, ReadingAndExaminingTheTargetFollowASymbolicLinkToAFile) {
  FileHandle handle = -1;
  ASSERT_TRUE(disk_.CreateInFolder(Folder(), "file", NewFileAccess::kOwnerOnly, &handle).ok());
  EXPECT_TRUE(disk_.Close(handle).ok());
  std::filesystem::create_symlink(Path("file"), Path("link"));
  EXPECT_TRUE(disk_.OpenInFolder(Folder(), "link", OpenIntent::kRead, &handle).ok());
  EXPECT_TRUE(disk_.Close(handle).ok());
  FileFacts facts;
  // The same name is examined twice, so only the LinkFacts argument can account for the two
  // different kinds.
  EXPECT_TRUE(disk_.Examine(Folder(), "link", LinkFacts::kOfItsTarget, &facts).ok());
  EXPECT_EQ(facts.kind, FileFacts::Kind::kOrdinary);
  EXPECT_TRUE(disk_.Examine(Folder(), "link", LinkFacts::kOfTheLink, &facts).ok());
  EXPECT_EQ(facts.kind, FileFacts::Kind::kSymbolicLink);
}

TEST_F(PosixDiskTest, ALinkThatLeadsNowhereIsTheLinkItselfWhenItsTargetIsAskedFor) {
  // Following the first link fails with ENOENT and following the second, which points to itself,
  // with ELOOP. Neither may come back as a failure, because the entry exists even if its target
  // cannot be reached.
  std::filesystem::create_symlink(Path("nowhere"), Path("dangling"));
  std::filesystem::create_symlink(Path("loop"), Path("loop"));
  for (const char* name : {"dangling", "loop"}) {
    FileFacts facts;
    EXPECT_TRUE(disk_.Examine(Folder(), name, LinkFacts::kOfItsTarget, &facts).ok()) << name;
    EXPECT_EQ(facts.kind, FileFacts::Kind::kSymbolicLink) << name;
  }
}

TEST_F(PosixDiskTest, APipeIsNoFileAndOpeningItDoesNotWait) {
  // A plain open of a pipe for reading blocks until a writer comes. None ever does here, so a
  // waiting open would hang the test.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  FileHandle handle = -1;
  // Errno 0 marks a refusal by the disk itself: no system call failed, but the entry is not an
  // ordinary file.
  EXPECT_EQ(disk_.OpenInFolder(Folder(), "pipe", OpenIntent::kRead, &handle),
            (SystemFailure{ErrorNumber::kFileNotFound, 0, "pipe"}));
  FileFacts facts;
  EXPECT_TRUE(disk_.Examine(Folder(), "pipe", LinkFacts::kOfItsTarget, &facts).ok());
  EXPECT_EQ(facts.kind, FileFacts::Kind::kOther);
}

TEST_F(PosixDiskTest, ANewFileTakesItsAccessLessTheUmask) {
  struct Case {
    const char* name;
    NewFileAccess access;
    std::uint32_t mode;  // under a umask of 027
  };
  // The mask clears bits from the requested mode: 0666 without 027 is 0640, while 0600 has none of
  // those bits and stays 0600.
  for (const Case& c : {Case{"everyone", NewFileAccess::kAsUmaskLets, 0640},
                        Case{"owner", NewFileAccess::kOwnerOnly, 0600}}) {
    const mode_t old_mask = umask(027);
    FileHandle handle = -1;
    const SystemFailure created = disk_.CreateInFolder(Folder(), c.name, c.access, &handle);
    // The umask belongs to the whole process, so it is put back before the assertion, which could
    // leave the test early.
    umask(old_mask);
    ASSERT_TRUE(created.ok()) << c.name;
    EXPECT_TRUE(disk_.Close(handle).ok());
    struct stat st {};
    ASSERT_EQ(stat(Path(c.name).c_str(), &st), 0);
    // st_mode also holds the file type, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.name;
  }
}

// How the bytes go to the file.
enum class WriteKind : std::uint8_t { kAtAnOffset, kAppended };

// Runs in a child process: writes 2000 bytes under a file size limit of
// 1000 and exits with the error number of the write. The first write(2)
// stores the bytes up to the limit; the next, for the rest, fails.
[[noreturn]] void WriteBeyondAFileSizeLimit(const std::string& path, WriteKind kind) {
  // By default SIGXFSZ kills the process. With the signal ignored, the write returns EFBIG
  // instead, which can then be mapped to an error number.
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = 1000;
  // An ordinary process cannot raise a hard limit again once it is lowered, one reason why this
  // runs in a child.
  limit.rlim_max = 1000;
  setrlimit(RLIMIT_FSIZE, &limit);
  PosixDisk disk;
  const std::filesystem::path where(path);
  const std::string name = where.filename().string();
  FileHandle folder = -1;
  FileHandle handle = -1;
  if (!disk.OpenFolder(where.parent_path().string(), &folder).ok() ||
      !disk.CreateInFolder(folder, name, NewFileAccess::kOwnerOnly, &handle).ok()) {
    // _Exit ends the child at once, without destructors or exit handlers, so nothing of the test
    // framework runs on in it.
    std::_Exit(1);
  }
  std::vector<std::uint8_t> bytes(2000, 'x');
  // The first write stores 1000 of the 2000 bytes. The retry starts exactly at the limit and fails
  // with EFBIG, which becomes kDiskFull.
  if (kind == WriteKind::kAtAnOffset) std::_Exit(ToInt(disk.WriteAt(handle, 0, bytes).number));
  // Appending needs a handle opened for that purpose, so the empty file is closed and opened
  // again. The append then starts at byte 0 and meets the limit at the same place.
  if (!disk.Close(handle).ok() ||
      !disk.OpenInFolder(folder, name, OpenIntent::kAppendNotFollowing, &handle).ok()) {
    std::_Exit(1);
  }
  std::_Exit(ToInt(disk.Append(handle, bytes).number));
}

using PosixDiskDeathTest = PosixDiskTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has a second name.
TEST_F(PosixDiskDeathTest, AFileSizeLimitMakesAWriteFailWithDiskFull) {
  // In this style the child starts the test program afresh and runs this test up to the death
  // statement, so SetUp runs there too and the path lies in the child's own directory.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (WriteKind kind : {WriteKind::kAtAnOffset, WriteKind::kAppended}) {
    // Gives each kind its own file, limited0 and limited1, so that a creation cannot meet the file
    // of the other kind.
    const std::string path = Path("limited" + std::to_string(static_cast<int>(kind)));
    EXPECT_EXIT(WriteBeyondAFileSizeLimit(path, kind),
                ::testing::ExitedWithCode(ToInt(ErrorNumber::kDiskFull)), "");
  }
}

// Runs in a child process: uses up every descriptor it may have, then
// opens `dir` and exits with the error number of that.
[[noreturn]] void OpenFolderWithoutAFreeDescriptor(const std::string& dir) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(1);
  // A low limit keeps the loop below short. The minimum is needed because the soft limit may not
  // exceed the hard one.
  limit.rlim_cur = std::min<rlim_t>(64, limit.rlim_max);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(1);
  // The descriptors are left open on purpose: the loop ends at the first open that fails, and
  // OpenFolder then finds none free.
  while (open("/dev/null", O_RDONLY) >= 0) {
  }
  PosixDisk disk;
  FileHandle folder = -1;
  std::_Exit(ToInt(disk.OpenFolder(dir, &folder).number));
}

TEST_F(PosixDiskDeathTest, OpeningAFolderWithoutAFreeDescriptorGivesTooManyFiles) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(OpenFolderWithoutAFreeDescriptor(dir_),
              ::testing::ExitedWithCode(ToInt(ErrorNumber::kTooManyFiles)), "");
}

TEST_F(PosixDiskTest, AFolderItMayNotReadGivesWriteProtect) {
  // The kernel lets the super-user past permission bits, so the open would succeed and the
  // expected failure could not occur.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  std::filesystem::create_directory(Path("closed"));
  std::filesystem::permissions(Path("closed"), std::filesystem::perms::none);
  FileHandle folder = -1;
  const SystemFailure result = disk_.OpenFolder(Path("closed"), &folder);
  // Access is restored before the result is checked, so that TearDown can list and remove the
  // folder whatever the outcome.
  std::filesystem::permissions(Path("closed"), std::filesystem::perms::owner_all);
  EXPECT_EQ(result, (SystemFailure{ErrorNumber::kDiskWriteProtect, EACCES, Path("closed")}));
}

TEST_F(PosixDiskTest, AFolderIsKnownByAnyPathThatLeadsToIt) {
  std::filesystem::create_directory(Path("sub"));
  std::filesystem::create_symlink(Path("sub"), Path("link"));
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  // The paths differ as text, so only the identity of the opened folders can match them. The last
  // case, a link to "sub" against its parent, makes sure that the comparison can also say no.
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
    FileHandle a = -1;
    FileHandle b = -1;
    FileFacts facts_a;
    FileFacts facts_b;
    ASSERT_TRUE(disk_.OpenFolder(c.a, &a).ok()) << c.a;
    ASSERT_TRUE(disk_.OpenFolder(c.b, &b).ok()) << c.b;
    // The facts come from the open handles and not from the paths, so links and ".." are already
    // resolved by then.
    EXPECT_TRUE(disk_.ExamineOpen(a, &facts_a).ok());
    EXPECT_TRUE(disk_.ExamineOpen(b, &facts_b).ok());
    EXPECT_EQ(facts_a.SameFileAs(facts_b), c.same) << c.a << " " << c.b;
    EXPECT_TRUE(disk_.Close(a).ok());
    EXPECT_TRUE(disk_.Close(b).ok());
  }
}

TEST_F(PosixDiskTest, AWriteProtectedDirectoryRefusesNewFiles) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  std::filesystem::create_directory(Path("ro"));
  // Read and execute are enough to open the folder, but adding an entry needs write permission, so
  // the failure comes from the creation and not from OpenFolder.
  std::filesystem::permissions(
      Path("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  FileHandle folder = -1;
  FileHandle handle = -1;
  ASSERT_TRUE(disk_.OpenFolder(Path("ro"), &folder).ok());
  EXPECT_EQ(disk_.CreateInFolder(folder, "new", NewFileAccess::kAsUmaskLets, &handle),
            (SystemFailure{ErrorNumber::kDiskWriteProtect, EACCES, "new"}));
  EXPECT_TRUE(disk_.Close(folder).ok());
  std::filesystem::permissions(Path("ro"), std::filesystem::perms::owner_all);
}

// Each failed call comes back with its errno and the path or name it was
// given, the disk's own refusals with errno 0.
TEST_F(PosixDiskTest, AFailureComesBackWithItsErrnoAndPath) {
  std::filesystem::create_directory(Path("sub"));
  FileHandle reader = -1;
  // The file is created, closed and opened again for reading only, so that the last case has a
  // handle through which a write must fail.
  ASSERT_TRUE(disk_.CreateInFolder(Folder(), "file", NewFileAccess::kOwnerOnly, &reader).ok());
  ASSERT_TRUE(disk_.Close(reader).ok());
  ASSERT_TRUE(disk_.OpenInFolder(Folder(), "file", OpenIntent::kRead, &reader).ok());

  struct Case {
    const char* call;
    // A plain function pointer takes only lambdas without captures, so the disk, the directory and
    // the handles are passed in as arguments.
    SystemFailure (*fail)(PosixDisk& disk, const std::string& dir, FileHandle folder,
                          FileHandle read_only);
    SystemFailure failure;
  };
  const std::vector<Case> cases = {
      {"open of a missing file",
       [](PosixDisk& disk, const std::string& /*dir*/, FileHandle folder,
          FileHandle /*read_only*/) {
         FileHandle handle = -1;
         return disk.OpenInFolder(folder, "missing", OpenIntent::kRead, &handle);
       },
       {ErrorNumber::kFileNotFound, ENOENT, "missing"}},
      {"open of a folder for reading",
       [](PosixDisk& disk, const std::string& /*dir*/, FileHandle folder,
          FileHandle /*read_only*/) {
         FileHandle handle = -1;
         // The system lets a directory be opened for reading, so no call fails and the disk
         // refuses with errno 0.
         return disk.OpenInFolder(folder, "sub", OpenIntent::kRead, &handle);
       },
       {ErrorNumber::kFileNotFound, 0, "sub"}},
      {"open of a folder for appending",
       [](PosixDisk& disk, const std::string& /*dir*/, FileHandle folder,
          FileHandle /*read_only*/) {
         FileHandle handle = -1;
         // Opening a directory for writing fails in the system itself, hence EISDIR. The number is
         // still kFileNotFound here, not the kBadFileName that ErrorNumberFromErrno gives for
         // EISDIR.
         return disk.OpenInFolder(folder, "sub", OpenIntent::kAppendNotFollowing, &handle);
       },
       {ErrorNumber::kFileNotFound, EISDIR, "sub"}},
      {"creation over a file",
       [](PosixDisk& disk, const std::string& /*dir*/, FileHandle folder,
          FileHandle /*read_only*/) {
         FileHandle handle = -1;
         return disk.CreateInFolder(folder, "file", NewFileAccess::kAsUmaskLets, &handle);
       },
       {ErrorNumber::kFileAlreadyExists, EEXIST, "file"}},
      {"opening of a missing folder",
       [](PosixDisk& disk, const std::string& dir, FileHandle /*folder*/,
          FileHandle /*read_only*/) {
         FileHandle handle = -1;
         // ENOENT gives kDiskNotReady here because the missing thing is a folder, while the same
         // errno for a missing file above gives kFileNotFound.
         return disk.OpenFolder(dir + "/gone", &handle);
       },
       {ErrorNumber::kDiskNotReady, ENOENT, Path("gone")}},
      {"opening of a file as a folder",
       [](PosixDisk& disk, const std::string& dir, FileHandle /*folder*/,
          FileHandle /*read_only*/) {
         FileHandle handle = -1;
         return disk.OpenFolder(dir + "/file", &handle);
       },
       {ErrorNumber::kDiskNotReady, ENOTDIR, Path("file")}},
      {"examining a missing entry",
       [](PosixDisk& disk, const std::string& /*dir*/, FileHandle folder,
          FileHandle /*read_only*/) {
         FileFacts facts;
         return disk.Examine(folder, "missing", LinkFacts::kOfItsTarget, &facts);
       },
       {ErrorNumber::kFileNotFound, ENOENT, "missing"}},
      {"publishing over a folder",
       [](PosixDisk& disk, const std::string& /*dir*/, FileHandle folder,
          FileHandle /*read_only*/) {
         bool left = false;
         // The name in the way is "sub", but the failure carries "file", the first name passed.
         return disk.PublishInFolder(folder, "file", "sub", &left);
       },
       {ErrorNumber::kFileAlreadyExists, EEXIST, "file"}},
      {"a write through a handle opened for reading",
       [](PosixDisk& disk, const std::string& /*dir*/, FileHandle /*folder*/,
          FileHandle read_only) {
         const std::vector<std::uint8_t> bytes(64, ' ');
         // The call gets a handle and no name, so the path in the failure is empty.
         return disk.WriteAt(read_only, 0, bytes);
       },
       {ErrorNumber::kDiskMediaError, EBADF, ""}},
  };
  for (const Case& c : cases) {
    // The cases share one folder and one read-only handle, and several depend on "file" and "sub"
    // still being there, so a new case must leave both in place.
    EXPECT_EQ(c.fail(disk_, dir_, Folder(), reader), c.failure) << c.call;
  }
  EXPECT_TRUE(disk_.Close(reader).ok());
}

}  // namespace
}  // namespace logsnip
