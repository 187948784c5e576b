// SPDX-License-Identifier: MIT
// One suite of contracts that every Disk keeps: the host's PosixDisk in a
// fresh temporary directory, the MemDisk that the other tests use, and a
// DiskWrapper over a MemDisk, which must pass each call on unchanged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log/disk.h"
#include "log/posix_disk.h"
#include "support/disk_wrapper.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A disk with an empty directory to work in, and ways to set up and look
// at files without going through the disk.
class DiskWorld {
 public:
  virtual ~DiskWorld() = default;
  virtual Disk& disk() = 0;
  virtual std::string dir() const = 0;
  virtual void PutFile(const std::string& name, const Bytes& bytes) = 0;
  virtual std::optional<Bytes> FileBytes(const std::string& name) const = 0;
  virtual void MakeSubdirectory(const std::string& name) = 0;
  // Adds `bytes` to the end of a file as another program would.
  virtual void GrowFile(const std::string& name, const Bytes& bytes) = 0;
  std::string Path(const std::string& name) const { return dir() + "/" + name; }
};

class PosixWorld final : public DiskWorld {
 public:
  PosixWorld() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "disk_contract_XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  Disk& disk() override { return disk_; }
  std::string dir() const override { return dir_; }
  void PutFile(const std::string& name, const Bytes& bytes) override {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::optional<Bytes> FileBytes(const std::string& name) const override {
    std::ifstream in(Path(name), std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void MakeSubdirectory(const std::string& name) override {
    std::filesystem::create_directory(Path(name));
  }
  void GrowFile(const std::string& name, const Bytes& bytes) override {
    std::ofstream out(Path(name), std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~PosixWorld() override { std::filesystem::remove_all(dir_); }

 private:
  PosixDisk disk_;
  std::string dir_;
};

class MemWorld final : public DiskWorld {
 public:
  // With `wrapped`, the calls go through a DiskWrapper.
  explicit MemWorld(bool wrapped) : wrapped_(wrapped) { disk_.AddDirectory("work"); }
  Disk& disk() override { return wrapped_ ? static_cast<Disk&>(wrapper_) : disk_; }
  std::string dir() const override { return "work"; }
  void PutFile(const std::string& name, const Bytes& bytes) override {
    disk_.AddFile(Path(name), bytes);
  }
  std::optional<Bytes> FileBytes(const std::string& name) const override {
    return disk_.FileBytes(Path(name));
  }
  void MakeSubdirectory(const std::string& name) override { disk_.AddDirectory(Path(name)); }
  void GrowFile(const std::string& name, const Bytes& bytes) override {
    ASSERT_TRUE(disk_.AppendToFile(Path(name), bytes)) << name;
  }

 private:
  MemDisk disk_;
  // Declared after disk_, so it is built over a finished disk and destroyed before it.
  DiskWrapper wrapper_{disk_};
  bool wrapped_;
};

// The suite is given a way to make a world and not a world itself, since its parameters outlive a
// single test while each test needs an empty directory.
struct WorldMaker {
  std::string name;
  // SetUp calls this once for each test, and the tests that run through a table of files call it
  // again for each row.
  std::function<std::unique_ptr<DiskWorld>()> make;
};

class DiskContractTest : public ::testing::TestWithParam<WorldMaker> {
 protected:
  void SetUp() override { world_ = GetParam().make(); }
  void TearDown() override {
    if (folder_ >= 0) {
      EXPECT_TRUE(disk().Close(folder_).ok());
    }
  }
  Disk& disk() { return world_->disk(); }
  std::string Path(const std::string& name) const { return world_->Path(name); }
  // The world's folder, opened once for the test.
  FileHandle Folder() {
    if (folder_ < 0) {
      EXPECT_TRUE(disk().OpenFolder(world_->dir(), &folder_).ok());
    }
    return folder_;
  }

  FileHandle OpenOrFail(const std::string& name) {
    FileHandle handle = -1;
    EXPECT_EQ(disk().OpenInFolder(Folder(), name, OpenIntent::kRead, &handle), ErrorNumber::kNone);
    return handle;
  }

  FileHandle CreateOrFail(const std::string& name) {
    FileHandle handle = -1;
    EXPECT_EQ(disk().CreateInFolder(Folder(), name, NewFileAccess::kOwnerOnly, &handle),
              ErrorNumber::kNone);
    return handle;
  }

  // Opens `name` of the world's folder for appending, as the journal of a
  // replace is opened again; the folder is closed, the file stays open.
  FileHandle OpenForAppendingOrFail(const std::string& name) {
    FileHandle folder = -1;
    FileHandle handle = -1;
    EXPECT_EQ(disk().OpenFolder(world_->dir(), &folder), ErrorNumber::kNone);
    EXPECT_EQ(disk().OpenInFolder(folder, name, OpenIntent::kAppendNotFollowing, &handle),
              ErrorNumber::kNone);
    EXPECT_EQ(disk().Close(folder), ErrorNumber::kNone);
    return handle;
  }

  std::unique_ptr<DiskWorld> world_;
  FileHandle folder_ = -1;
};

// Each byte is its offset plus one, so a read from the wrong place is easy to tell: offset 4 must
// give 5.
const Bytes kTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST_P(DiskContractTest, OpeningAMissingFileOrADirectoryGivesFileNotFound) {
  world_->MakeSubdirectory("sub");
  FileHandle handle = -1;
  for (const char* name : {"absent", "sub"}) {
    for (OpenIntent intent :
         {OpenIntent::kRead, OpenIntent::kReadNotFollowing, OpenIntent::kAppendNotFollowing}) {
      EXPECT_EQ(disk().OpenInFolder(Folder(), name, intent, &handle), ErrorNumber::kFileNotFound)
          << name;
    }
  }
}

TEST_P(DiskContractTest, OpeningAFolderThatIsMissingOrAFileGivesDiskNotReady) {
  world_->PutFile("plain", kTen);
  FileHandle folder = -1;
  for (const std::string& bad :
       {Path("absent"), Path("nodir/absent"), Path("plain"), Path("plain/x")}) {
    EXPECT_EQ(disk().OpenFolder(bad, &folder), ErrorNumber::kDiskNotReady) << bad;
  }
}

TEST_P(DiskContractTest, CreatingOverAnythingGivesAlreadyExistsAndLeavesItUntouched) {
  world_->PutFile("kept", kTen);
  world_->MakeSubdirectory("sub");
  FileHandle handle = -1;
  for (NewFileAccess access : {NewFileAccess::kOwnerOnly, NewFileAccess::kAsUmaskLets}) {
    EXPECT_EQ(disk().CreateInFolder(Folder(), "kept", access, &handle),
              ErrorNumber::kFileAlreadyExists);
    EXPECT_EQ(disk().CreateInFolder(Folder(), "sub", access, &handle),
              ErrorNumber::kFileAlreadyExists);
  }
  EXPECT_EQ(world_->FileBytes("kept"), kTen);
}

TEST_P(DiskContractTest, ReadsStopAtTheEndWithoutFailing) {
  world_->PutFile("ten", kTen);
  FileHandle handle = OpenOrFail("ten");
  // The buffer is longer than the file, so the read from offset 4 asks for 16 bytes and can get
  // only the last 6.
  Bytes bytes(16, 0xEE);
  // No read here can give 99, so a count that the disk forgot to set is noticed. The sizes below
  // start at 99 for the same reason.
  std::size_t count = 99;
  ASSERT_EQ(disk().ReadAt(handle, 4, bytes, &count), ErrorNumber::kNone);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), Bytes({5, 6, 7, 8, 9, 10}));
  // The offsets are exactly at the end, one past it and far past it; each is a successful read of
  // nothing.
  for (std::uint64_t offset : {10u, 11u, 100000u}) {
    count = 99;
    EXPECT_EQ(disk().ReadAt(handle, offset, bytes, &count), ErrorNumber::kNone);
    EXPECT_EQ(count, 0u) << "at " << offset;
  }
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
}

TEST_P(DiskContractTest, SizeIsTheLengthOfTheFile) {
  world_->PutFile("ten", kTen);
  world_->PutFile("empty", {});
  for (const auto& [name, length] : {std::pair{"ten", 10u}, std::pair{"empty", 0u}}) {
    FileHandle handle = OpenOrFail(name);
    std::uint64_t size = 99;
    EXPECT_EQ(disk().Size(handle, &size), ErrorNumber::kNone);
    EXPECT_EQ(size, length) << name;
    static_cast<void>(disk().Close(handle));
  }
}

TEST_P(DiskContractTest, ANewFileIsEmptyAndHoldsWhatIsWrittenWithHolesAsZeros) {
  FileHandle handle = -1;
  ASSERT_EQ(disk().CreateInFolder(Folder(), "new", NewFileAccess::kOwnerOnly, &handle),
            ErrorNumber::kNone);
  std::uint64_t size = 99;
  ASSERT_EQ(disk().Size(handle, &size), ErrorNumber::kNone);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(disk().WriteAt(handle, 4, Bytes{7, 8}), ErrorNumber::kNone);
  ASSERT_EQ(disk().WriteAt(handle, 0, Bytes{1}), ErrorNumber::kNone);
  ASSERT_EQ(disk().Size(handle, &size), ErrorNumber::kNone);
  EXPECT_EQ(size, 6u);
  Bytes back(8, 0xEE);
  std::size_t count = 0;
  ASSERT_EQ(disk().ReadAt(handle, 0, back, &count), ErrorNumber::kNone);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("new"), Bytes({1, 0, 0, 0, 7, 8}));
}

TEST_P(DiskContractTest, AFileOpenedForReadingRefusesWritesAndTruncation) {
  world_->PutFile("ten", kTen);
  FileHandle handle = OpenOrFail("ten");
  EXPECT_EQ(disk().WriteAt(handle, 0, Bytes{0, 0}), ErrorNumber::kDiskMediaError);
  EXPECT_NE(disk().Truncate(handle, 4), ErrorNumber::kNone);
  EXPECT_NE(disk().Truncate(handle, 20), ErrorNumber::kNone);
  static_cast<void>(disk().Close(handle));
  EXPECT_EQ(world_->FileBytes("ten"), kTen);
}

TEST_P(DiskContractTest, TruncationCutsAFileOrFillsItWithZeros) {
  FileHandle handle = -1;
  ASSERT_EQ(disk().CreateInFolder(Folder(), "new", NewFileAccess::kOwnerOnly, &handle),
            ErrorNumber::kNone);
  ASSERT_EQ(disk().WriteAt(handle, 0, kTen), ErrorNumber::kNone);
  ASSERT_EQ(disk().Truncate(handle, 4), ErrorNumber::kNone);
  std::uint64_t size = 99;
  ASSERT_EQ(disk().Size(handle, &size), ErrorNumber::kNone);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(world_->FileBytes("new"), Bytes({1, 2, 3, 4}));
  ASSERT_EQ(disk().Truncate(handle, 4), ErrorNumber::kNone);  // to its own length: no change
  ASSERT_EQ(disk().Truncate(handle, 7), ErrorNumber::kNone);
  ASSERT_EQ(disk().WriteAt(handle, 7, Bytes{9}), ErrorNumber::kNone);
  ASSERT_EQ(disk().Truncate(handle, 0), ErrorNumber::kNone);
  ASSERT_EQ(disk().WriteAt(handle, 2, Bytes{5}), ErrorNumber::kNone);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("new"), Bytes({0, 0, 5}));
}

TEST_P(DiskContractTest, AClosedHandleIsGone) {
  world_->PutFile("ten", kTen);
  FileHandle handle = OpenOrFail("ten");
  ASSERT_EQ(disk().Close(handle), ErrorNumber::kNone);
  std::uint64_t size = 0;
  // After closing, each use of the handle gives the same error, a second close included, and the
  // file keeps its bytes.
  EXPECT_EQ(disk().Size(handle, &size), ErrorNumber::kDiskMediaError);
  EXPECT_EQ(disk().Truncate(handle, 0), ErrorNumber::kDiskMediaError);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kDiskMediaError);
  EXPECT_EQ(world_->FileBytes("ten"), kTen);
}

// What every disk says of a failure: its number and the path or name the
// call was given (empty for a call on a handle); the host's also the errno
// behind it, a disk of its own none.
TEST_P(DiskContractTest, AFailureComesBackAsAValueWithThePathOrNameItWasGiven) {
  world_->PutFile("ten", kTen);
  world_->MakeSubdirectory("sub");
  const bool host = GetParam().name == "PosixDisk";
  struct Case {
    const char* call;
    std::function<SystemFailure(Disk&, FileHandle folder)> fail;
    ErrorNumber number;
    std::string path;
    int system_error;  // on the host
  };
  const std::string missing = Path("missing");
  const std::vector<Case> cases = {
      {"open-folder of a missing folder",
       [&](Disk& disk, FileHandle /*folder*/) {
         FileHandle handle = -1;
         return disk.OpenFolder(missing, &handle);
       },
       ErrorNumber::kDiskNotReady, missing, ENOENT},
      {"open-in-folder of a missing file",
       [](Disk& disk, FileHandle folder) {
         FileHandle handle = -1;
         return disk.OpenInFolder(folder, "absent", OpenIntent::kRead, &handle);
       },
       ErrorNumber::kFileNotFound, "absent", ENOENT},
      {"create-in-folder over a file",
       [](Disk& disk, FileHandle folder) {
         FileHandle handle = -1;
         return disk.CreateInFolder(folder, "ten", NewFileAccess::kOwnerOnly, &handle);
       },
       ErrorNumber::kFileAlreadyExists, "ten", EEXIST},
      {"examine of a missing entry",
       [](Disk& disk, FileHandle folder) {
         FileFacts facts;
         return disk.Examine(folder, "absent", LinkFacts::kOfTheLink, &facts);
       },
       ErrorNumber::kFileNotFound, "absent", ENOENT},
      {"remove-from-folder of a missing entry",
       [](Disk& disk, FileHandle folder) { return disk.RemoveFromFolder(folder, "absent"); },
       ErrorNumber::kFileNotFound, "absent", ENOENT},
      {"read-link of a missing entry",
       [](Disk& disk, FileHandle folder) {
         std::string target;
         return disk.ReadLink(folder, "absent", &target);
       },
       ErrorNumber::kFileNotFound, "absent", ENOENT},
      {"publish-in-folder of a missing entry",
       [](Disk& disk, FileHandle folder) {
         bool left = false;
         return disk.PublishInFolder(folder, "absent", "new", &left);
       },
       ErrorNumber::kFileNotFound, "absent", ENOENT},
      {"publish-in-folder over a folder",
       [](Disk& disk, FileHandle folder) {
         bool left = false;
         return disk.PublishInFolder(folder, "ten", "sub", &left);
       },
       ErrorNumber::kFileAlreadyExists, "ten", EEXIST},
  };
  for (const Case& c : cases) {
    const SystemFailure failure = c.fail(disk(), Folder());
    EXPECT_EQ(failure.number, c.number) << c.call;
    EXPECT_FALSE(failure.ok()) << c.call;
    EXPECT_EQ(failure.path, c.path) << c.call;
    EXPECT_EQ(failure.system_error, host ? c.system_error : 0) << c.call;
  }
  const FileHandle reading = OpenOrFail("ten");
  const SystemFailure refused = disk().WriteAt(reading, 0, Bytes{0});
  EXPECT_EQ(refused.number, ErrorNumber::kDiskMediaError);
  EXPECT_EQ(refused.path, "");
  EXPECT_EQ(refused.system_error, host ? EBADF : 0);
  std::uint64_t size = 0;
  EXPECT_EQ(disk().Size(reading, &size), SystemFailure{}) << "success: kNone and nothing more";
  EXPECT_TRUE(disk().Close(reading).ok());
}

// A call on a handle that is not open fails with kDiskMediaError and no
// path, whatever it was to do.
TEST_P(DiskContractTest, EveryCallOnAClosedHandleFailsWithoutAPath) {
  world_->PutFile("ten", kTen);
  const FileHandle file = CreateOrFail("new");
  ASSERT_TRUE(disk().Close(file).ok());
  FileHandle folder = -1;
  ASSERT_TRUE(disk().OpenFolder(world_->dir(), &folder).ok());
  ASSERT_TRUE(disk().Close(folder).ok());
  const bool host = GetParam().name == "PosixDisk";
  Bytes bytes(4, 0);
  std::uint64_t size = 0;
  std::size_t count = 0;
  FileFacts facts;
  std::vector<std::string> names;
  bool flag = false;
  FileHandle handle = -1;
  const std::vector<std::pair<const char*, std::function<SystemFailure()>>> calls = {
      {"size", [&] { return disk().Size(file, &size); }},
      {"read", [&] { return disk().ReadAt(file, 0, bytes, &count); }},
      {"write", [&] { return disk().WriteAt(file, 0, bytes); }},
      {"append", [&] { return disk().Append(file, bytes); }},
      {"truncate", [&] { return disk().Truncate(file, 0); }},
      {"sync", [&] { return disk().Sync(file); }},
      {"close", [&] { return disk().Close(file); }},
      {"examine-open", [&] { return disk().ExamineOpen(file, &facts); }},
      {"set-ownership", [&] { return disk().SetOwnership(file, kSameOwner, kSameOwner, 0600); }},
      {"list-folder", [&] { return disk().ListFolder(folder, &names); }},
      {"sync-folder", [&] { return disk().SyncFolder(folder); }},
      {"lock-folder", [&] { return disk().LockFolder(folder, &flag); }},
      {"open-in-folder",
       [&] { return disk().OpenInFolder(folder, "ten", OpenIntent::kRead, &handle); }},
      {"create-unnamed", [&] { return disk().CreateUnnamed(folder, &handle, &flag); }},
  };
  for (const auto& [name, call] : calls) {
    const SystemFailure failure = call();
    EXPECT_EQ(failure.number, ErrorNumber::kDiskMediaError) << name;
    EXPECT_EQ(failure.system_error, host ? EBADF : 0) << name;
  }
}

TEST_P(DiskContractTest, ExaminingTheTargetOfAnythingButALinkTellsWhatItIs) {
  world_->PutFile("ten", kTen);
  world_->MakeSubdirectory("sub");
  for (LinkFacts links : {LinkFacts::kOfTheLink, LinkFacts::kOfItsTarget}) {
    FileFacts facts;
    ASSERT_TRUE(disk().Examine(Folder(), "ten", links, &facts).ok());
    EXPECT_EQ(facts.kind, FileFacts::Kind::kOrdinary);
    ASSERT_TRUE(disk().Examine(Folder(), "sub", links, &facts).ok());
    EXPECT_EQ(facts.kind, FileFacts::Kind::kDirectory);
    EXPECT_EQ(disk().Examine(Folder(), "absent", links, &facts), ErrorNumber::kFileNotFound);
  }
}

TEST_P(DiskContractTest, FoldersOpenedByTwoSpellingsAreOneFolder) {
  world_->MakeSubdirectory("sub");
  world_->MakeSubdirectory("other");
  const std::string dir = world_->dir();
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const std::vector<Case> cases = {
      {dir, dir, true},
      {dir, dir + "/", true},
      {Path("sub"), Path("sub") + "/", true},
      {Path("sub"), Path("other"), false},
      {dir, Path("sub"), false},
  };
  for (const Case& c : cases) {
    FileHandle a = -1;
    FileHandle b = -1;
    ASSERT_TRUE(disk().OpenFolder(c.a, &a).ok()) << c.a;
    ASSERT_TRUE(disk().OpenFolder(c.b, &b).ok()) << c.b;
    FileFacts facts_a;
    FileFacts facts_b;
    EXPECT_TRUE(disk().ExamineOpen(a, &facts_a).ok());
    EXPECT_TRUE(disk().ExamineOpen(b, &facts_b).ok());
    EXPECT_EQ(facts_a.SameFileAs(facts_b), c.same) << c.a << " " << c.b;
    EXPECT_TRUE(disk().Close(a).ok());
    EXPECT_TRUE(disk().Close(b).ok());
  }
}

TEST_P(DiskContractTest, SyncMakesAWrittenFileAndItsFolderDurable) {
  const FileHandle handle = CreateOrFail("out");
  ASSERT_EQ(disk().WriteAt(handle, 0, kTen), ErrorNumber::kNone);
  EXPECT_EQ(disk().Sync(handle), ErrorNumber::kNone);
  EXPECT_EQ(disk().SyncFolder(Folder()), ErrorNumber::kNone);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("out"), kTen);
}

TEST_P(DiskContractTest, AnAppendLandsAtTheEndAsItIsThen) {
  world_->PutFile("log", {1, 2});
  const FileHandle handle = OpenForAppendingOrFail("log");
  EXPECT_EQ(disk().Append(handle, Bytes{3}), ErrorNumber::kNone);
  world_->GrowFile("log", {4, 5});  // another writer, after the file was opened
  EXPECT_EQ(disk().Append(handle, Bytes{6, 7}), ErrorNumber::kNone);
  EXPECT_EQ(disk().Append(handle, Bytes{}), ErrorNumber::kNone);
  std::uint64_t size = 0;
  EXPECT_EQ(disk().Size(handle, &size), ErrorNumber::kNone);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(disk().Sync(handle), ErrorNumber::kNone);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("log"), Bytes({1, 2, 3, 4, 5, 6, 7}));
}

TEST_P(DiskContractTest, TwoAppendersOfOneFileNeverOverwriteEachOther) {
  world_->PutFile("log", {});
  const FileHandle first = OpenForAppendingOrFail("log");
  const FileHandle second = OpenForAppendingOrFail("log");
  EXPECT_EQ(disk().Append(first, Bytes{1, 1}), ErrorNumber::kNone);
  EXPECT_EQ(disk().Append(second, Bytes{2}), ErrorNumber::kNone);
  EXPECT_EQ(disk().Append(first, Bytes{3}), ErrorNumber::kNone);
  EXPECT_EQ(disk().Close(first), ErrorNumber::kNone);
  EXPECT_EQ(disk().Close(second), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("log"), Bytes({1, 1, 2, 3}));
}

TEST_P(DiskContractTest, AppendingThroughAReadingOrAClosedHandleFails) {
  world_->PutFile("ten", kTen);
  FileHandle reading = OpenOrFail("ten");
  EXPECT_EQ(disk().Append(reading, Bytes{0}), ErrorNumber::kDiskMediaError);
  static_cast<void>(disk().Close(reading));
  const FileHandle appending = OpenForAppendingOrFail("ten");
  ASSERT_EQ(disk().Close(appending), ErrorNumber::kNone);
  EXPECT_EQ(disk().Append(appending, Bytes{0}), ErrorNumber::kDiskMediaError);
  EXPECT_EQ(world_->FileBytes("ten"), kTen);
}

// ---------------------------------------------------------------------------
// Names reached through an open folder.

// Opens the world's folder.
FileHandle OpenFolderOrFail(DiskWorld& world) {
  // A failure is recorded without ending the test, and the handle is returned as it stands. The
  // caller has to close it.
  FileHandle folder = -1;
  EXPECT_EQ(world.disk().OpenFolder(world.dir(), &folder), ErrorNumber::kNone);
  return folder;
}

// The order of a listing isn't part of the contract, so the names are sorted here. Directories are
// among them, unlike in ListFiles.
std::vector<std::string> SortedEntries(Disk& disk, FileHandle folder) {
  std::vector<std::string> names;
  EXPECT_EQ(disk.ListFolder(folder, &names), ErrorNumber::kNone);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(DiskContractTest, AFolderOpensOnceAndListsEveryEntryEachTime) {
  world_->PutFile("plain", kTen);
  world_->MakeSubdirectory("sub");
  FileHandle folder = -1;
  EXPECT_EQ(disk().OpenFolder(Path("absent"), &folder), ErrorNumber::kDiskNotReady);
  EXPECT_EQ(disk().OpenFolder(Path("plain"), &folder), ErrorNumber::kDiskNotReady);
  folder = OpenFolderOrFail(*world_);
  EXPECT_EQ(SortedEntries(disk(), folder), (std::vector<std::string>{"plain", "sub"}));
  // The same handle is listed a second time on purpose. A directory stream keeps its place, so
  // without starting over the second list would come back empty.
  EXPECT_EQ(SortedEntries(disk(), folder), (std::vector<std::string>{"plain", "sub"}));
  EXPECT_EQ(disk().SyncFolder(folder), ErrorNumber::kNone);
  EXPECT_EQ(disk().Close(folder), ErrorNumber::kNone);
}

TEST_P(DiskContractTest, ExamineTellsWhatANameIsAndWhichFile) {
  world_->PutFile("ten", kTen);
  world_->MakeSubdirectory("sub");
  const FileHandle folder = OpenFolderOrFail(*world_);
  FileFacts file;
  ASSERT_EQ(disk().Examine(folder, "ten", LinkFacts::kOfTheLink, &file), ErrorNumber::kNone);
  EXPECT_EQ(file.kind, FileFacts::Kind::kOrdinary);
  EXPECT_EQ(file.size, 10U);
  FileFacts sub;
  ASSERT_EQ(disk().Examine(folder, "sub", LinkFacts::kOfTheLink, &sub), ErrorNumber::kNone);
  EXPECT_EQ(sub.kind, FileFacts::Kind::kDirectory);
  EXPECT_FALSE(sub.SameFileAs(file));
  FileFacts none;
  EXPECT_EQ(disk().Examine(folder, "absent", LinkFacts::kOfTheLink, &none),
            ErrorNumber::kFileNotFound);
  FileHandle handle = -1;
  ASSERT_EQ(disk().OpenInFolder(folder, "ten", OpenIntent::kRead, &handle), ErrorNumber::kNone);
  FileFacts open;
  ASSERT_EQ(disk().ExamineOpen(handle, &open), ErrorNumber::kNone);
  EXPECT_TRUE(open.SameFileAs(file));
  EXPECT_EQ(open.size, 10U);
  FileFacts of_folder;
  ASSERT_EQ(disk().ExamineOpen(folder, &of_folder), ErrorNumber::kNone);
  EXPECT_EQ(of_folder.kind, FileFacts::Kind::kDirectory);
  static_cast<void>(disk().Close(handle));
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, ReadLinkOfAnythingButASymbolicLinkGivesFileNotFound) {
  world_->PutFile("ten", kTen);
  world_->MakeSubdirectory("sub");
  const FileHandle folder = OpenFolderOrFail(*world_);
  for (const char* name : {"ten", "sub", "absent"}) {
    std::string target = "unset";
    EXPECT_EQ(disk().ReadLink(folder, name, &target), ErrorNumber::kFileNotFound) << name;
    EXPECT_EQ(target, "unset") << name;
  }
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, OpenInFolderOpensOnlyAnOrdinaryFileAndAppendsAtTheEnd) {
  world_->PutFile("log", {1, 2});
  world_->MakeSubdirectory("sub");
  const FileHandle folder = OpenFolderOrFail(*world_);
  FileHandle handle = -1;
  for (OpenIntent intent :
       {OpenIntent::kRead, OpenIntent::kReadNotFollowing, OpenIntent::kAppendNotFollowing}) {
    EXPECT_EQ(disk().OpenInFolder(folder, "absent", intent, &handle), ErrorNumber::kFileNotFound);
    EXPECT_EQ(disk().OpenInFolder(folder, "sub", intent, &handle), ErrorNumber::kFileNotFound);
  }
  ASSERT_EQ(disk().OpenInFolder(folder, "log", OpenIntent::kAppendNotFollowing, &handle),
            ErrorNumber::kNone);
  world_->GrowFile("log", {3});
  EXPECT_EQ(disk().Append(handle, Bytes{4}), ErrorNumber::kNone);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("log"), Bytes({1, 2, 3, 4}));
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, AnUnnamedFileShowsOnlyOnceLinkedAndALinkNeverReplaces) {
  world_->PutFile("taken", {9});
  world_->MakeSubdirectory("sub");
  const FileHandle folder = OpenFolderOrFail(*world_);
  FileHandle handle = -1;
  bool supported = false;
  ASSERT_EQ(disk().CreateUnnamed(folder, &handle, &supported), ErrorNumber::kNone);
  if (!supported) GTEST_SKIP() << "this file system makes no unnamed files";
  ASSERT_EQ(disk().WriteAt(handle, 0, kTen), ErrorNumber::kNone);
  EXPECT_EQ(SortedEntries(disk(), folder), (std::vector<std::string>{"sub", "taken"}));
  FileFacts facts;
  ASSERT_EQ(disk().ExamineOpen(handle, &facts), ErrorNumber::kNone);
  EXPECT_EQ(facts.mode, 0600U);
  for (const char* taken : {"taken", "sub"}) {
    EXPECT_EQ(disk().LinkInFolder(handle, folder, taken), ErrorNumber::kFileAlreadyExists) << taken;
  }
  EXPECT_EQ(world_->FileBytes("taken"), Bytes{9});
  ASSERT_EQ(disk().LinkInFolder(handle, folder, "out"), ErrorNumber::kNone);
  ASSERT_EQ(disk().LinkInFolder(handle, folder, "twin"), ErrorNumber::kNone);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("out"), kTen);
  FileFacts out;
  FileFacts twin;
  ASSERT_EQ(disk().Examine(folder, "out", LinkFacts::kOfTheLink, &out), ErrorNumber::kNone);
  ASSERT_EQ(disk().Examine(folder, "twin", LinkFacts::kOfTheLink, &twin), ErrorNumber::kNone);
  EXPECT_TRUE(out.SameFileAs(twin));

  // One never linked is gone when closed.
  ASSERT_EQ(disk().CreateUnnamed(folder, &handle, &supported), ErrorNumber::kNone);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
  EXPECT_EQ(SortedEntries(disk(), folder),
            (std::vector<std::string>{"out", "sub", "taken", "twin"}));
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, CreateInFolderMakesAPrivateFileAndNeverOpensWhatExists) {
  world_->PutFile("taken", {9});
  world_->MakeSubdirectory("sub");
  const FileHandle folder = OpenFolderOrFail(*world_);
  FileHandle handle = -1;
  for (const char* taken : {"taken", "sub"}) {
    EXPECT_EQ(disk().CreateInFolder(folder, taken, NewFileAccess::kOwnerOnly, &handle),
              ErrorNumber::kFileAlreadyExists)
        << taken;
  }
  EXPECT_EQ(world_->FileBytes("taken"), Bytes{9});
  ASSERT_EQ(disk().CreateInFolder(folder, "new", NewFileAccess::kOwnerOnly, &handle),
            ErrorNumber::kNone);
  FileFacts facts;
  ASSERT_EQ(disk().Examine(folder, "new", LinkFacts::kOfTheLink, &facts), ErrorNumber::kNone);
  EXPECT_EQ(facts.mode, 0600U);
  EXPECT_EQ(facts.size, 0U);
  static_cast<void>(disk().Close(handle));
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, PublishInFolderNamesAFileWithoutReplacingOne) {
  world_->PutFile("temp", kTen);
  world_->PutFile("taken", {9});
  const FileHandle folder = OpenFolderOrFail(*world_);
  bool left = true;
  EXPECT_EQ(disk().PublishInFolder(folder, "temp", "taken", &left),
            ErrorNumber::kFileAlreadyExists);
  EXPECT_EQ(world_->FileBytes("taken"), Bytes{9});
  ASSERT_EQ(disk().PublishInFolder(folder, "temp", "final", &left), ErrorNumber::kNone);
  EXPECT_FALSE(left);
  EXPECT_EQ(world_->FileBytes("final"), kTen);
  EXPECT_EQ(world_->FileBytes("temp"), std::nullopt);
  EXPECT_EQ(disk().PublishInFolder(folder, "temp", "other", &left), ErrorNumber::kFileNotFound);
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, RemoveFromFolderTakesTheNameAndAnOpenHandleKeepsTheBytes) {
  world_->PutFile("log", kTen);
  world_->PutFile("other", {7});
  const FileHandle folder = OpenFolderOrFail(*world_);
  FileHandle handle = -1;
  ASSERT_EQ(disk().OpenInFolder(folder, "log", OpenIntent::kRead, &handle), ErrorNumber::kNone);
  ASSERT_EQ(disk().RemoveFromFolder(folder, "log"), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("log"), std::nullopt);
  EXPECT_EQ(SortedEntries(disk(), folder), std::vector<std::string>{"other"});
  Bytes back(10, 0);
  std::size_t count = 0;
  EXPECT_EQ(disk().ReadAt(handle, 0, back, &count), ErrorNumber::kNone);
  EXPECT_EQ(back, kTen);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
  for (const char* missing : {"log", "never"}) {
    EXPECT_EQ(disk().RemoveFromFolder(folder, missing), ErrorNumber::kFileNotFound) << missing;
  }
  EXPECT_EQ(world_->FileBytes("other"), Bytes{7});
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, SetOwnershipGivesTheModeAndKeepsWhatStays) {
  const FileHandle folder = OpenFolderOrFail(*world_);
  FileHandle handle = -1;
  ASSERT_EQ(disk().CreateInFolder(folder, "new", NewFileAccess::kOwnerOnly, &handle),
            ErrorNumber::kNone);
  FileFacts before;
  ASSERT_EQ(disk().ExamineOpen(handle, &before), ErrorNumber::kNone);
  ASSERT_EQ(disk().SetOwnership(handle, kSameOwner, kSameOwner, 0640), ErrorNumber::kNone);
  ASSERT_EQ(disk().SetOwnership(handle, before.owner, before.group, 0604), ErrorNumber::kNone);
  FileFacts after;
  ASSERT_EQ(disk().Examine(folder, "new", LinkFacts::kOfTheLink, &after), ErrorNumber::kNone);
  EXPECT_EQ(after.mode, 0604U);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.group, before.group);
  static_cast<void>(disk().Close(handle));
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, AnExchangeSwapsTwoNamesAndRemovesNothing) {
  world_->PutFile("log", kTen);
  world_->PutFile("new", {7});
  const FileHandle folder = OpenFolderOrFail(*world_);
  FileFacts log_before;
  FileFacts new_before;
  ASSERT_EQ(disk().Examine(folder, "log", LinkFacts::kOfTheLink, &log_before), ErrorNumber::kNone);
  ASSERT_EQ(disk().Examine(folder, "new", LinkFacts::kOfTheLink, &new_before), ErrorNumber::kNone);
  bool supported = false;
  ASSERT_EQ(disk().ExchangeInFolder(folder, "new", "log", &supported), ErrorNumber::kNone);
  if (!supported) GTEST_SKIP() << "this file system cannot swap two names";
  EXPECT_EQ(world_->FileBytes("log"), Bytes{7});
  EXPECT_EQ(world_->FileBytes("new"), kTen);
  FileFacts log_after;
  FileFacts new_after;
  ASSERT_EQ(disk().Examine(folder, "log", LinkFacts::kOfTheLink, &log_after), ErrorNumber::kNone);
  ASSERT_EQ(disk().Examine(folder, "new", LinkFacts::kOfTheLink, &new_after), ErrorNumber::kNone);
  EXPECT_TRUE(log_after.SameFileAs(new_before));
  EXPECT_TRUE(new_after.SameFileAs(log_before));
  EXPECT_EQ(SortedEntries(disk(), folder), (std::vector<std::string>{"log", "new"}));
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, AnExchangeWithAMissingNameIsFileNotFoundAndChangesNothing) {
  world_->PutFile("log", kTen);
  const FileHandle folder = OpenFolderOrFail(*world_);
  for (const auto& [a, b] : {std::pair{"log", "absent"}, std::pair{"absent", "log"}}) {
    bool supported = false;
    const SystemFailure result = disk().ExchangeInFolder(folder, a, b, &supported);
    if (supported) {
      EXPECT_EQ(result, ErrorNumber::kFileNotFound) << a << " <-> " << b;
    }
    EXPECT_EQ(world_->FileBytes("log"), kTen);
    EXPECT_EQ(SortedEntries(disk(), folder), std::vector<std::string>{"log"});
  }
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, AFolderLockRefusesASecondOpeningUntilUnlockedOrClosed) {
  // Each way the first holder gives the lock up.
  for (const bool by_close : {false, true}) {
    const FileHandle first = OpenFolderOrFail(*world_);
    const FileHandle second = OpenFolderOrFail(*world_);
    bool locked = false;
    ASSERT_EQ(disk().LockFolder(first, &locked), ErrorNumber::kNone);
    EXPECT_TRUE(locked);
    locked = true;
    ASSERT_EQ(disk().LockFolder(second, &locked), ErrorNumber::kNone);
    EXPECT_FALSE(locked) << "held by the first";
    if (by_close) {
      ASSERT_EQ(disk().Close(first), ErrorNumber::kNone);
    } else {
      ASSERT_EQ(disk().UnlockFolder(first), ErrorNumber::kNone);
    }
    ASSERT_EQ(disk().LockFolder(second, &locked), ErrorNumber::kNone);
    EXPECT_TRUE(locked) << (by_close ? "closed" : "unlocked");
    ASSERT_EQ(disk().UnlockFolder(second), ErrorNumber::kNone);
    if (!by_close) static_cast<void>(disk().Close(first));
    static_cast<void>(disk().Close(second));
  }
}

TEST_P(DiskContractTest, AWriteLeaseIsTakenOnlyWhileNothingElseHasTheFileOpen) {
  world_->PutFile("log", kTen);
  const FileHandle folder = OpenFolderOrFail(*world_);
  FileHandle log = -1;
  FileHandle other = -1;
  ASSERT_EQ(disk().OpenInFolder(folder, "log", OpenIntent::kRead, &log), ErrorNumber::kNone);
  ASSERT_EQ(disk().OpenInFolder(folder, "log", OpenIntent::kRead, &other), ErrorNumber::kNone);
  bool taken = true;
  bool supported = false;
  ASSERT_EQ(disk().TakeWriteLease(log, &taken, &supported), ErrorNumber::kNone);
  if (!supported) GTEST_SKIP() << "this file system has no leases";
  EXPECT_FALSE(taken) << "a second handle is open";
  ASSERT_EQ(disk().Close(other), ErrorNumber::kNone);
  ASSERT_EQ(disk().TakeWriteLease(log, &taken, &supported), ErrorNumber::kNone);
  EXPECT_TRUE(taken);
  bool broken = true;
  ASSERT_EQ(disk().ReleaseLease(log, &broken), ErrorNumber::kNone);
  EXPECT_FALSE(broken) << "nobody opened the file";
  // Released, so another handle opens at once and refuses a new lease.
  ASSERT_EQ(disk().OpenInFolder(folder, "log", OpenIntent::kRead, &other), ErrorNumber::kNone);
  ASSERT_EQ(disk().TakeWriteLease(log, &taken, &supported), ErrorNumber::kNone);
  EXPECT_FALSE(taken);
  static_cast<void>(disk().Close(other));
  static_cast<void>(disk().Close(log));
  static_cast<void>(disk().Close(folder));
}

TEST_P(DiskContractTest, TheLinkCountCountsEveryName) {
  world_->PutFile("log", kTen);
  const FileHandle folder = OpenFolderOrFail(*world_);
  FileHandle handle = -1;
  ASSERT_EQ(disk().OpenInFolder(folder, "log", OpenIntent::kRead, &handle), ErrorNumber::kNone);
  FileFacts facts;
  ASSERT_EQ(disk().ExamineOpen(handle, &facts), ErrorNumber::kNone);
  EXPECT_EQ(facts.links, 1U);
  ASSERT_EQ(disk().LinkInFolder(handle, folder, "twin"), ErrorNumber::kNone);
  ASSERT_EQ(disk().Examine(folder, "log", LinkFacts::kOfTheLink, &facts), ErrorNumber::kNone);
  EXPECT_EQ(facts.links, 2U);
  ASSERT_EQ(disk().ExamineOpen(handle, &facts), ErrorNumber::kNone);
  EXPECT_EQ(facts.links, 2U);
  ASSERT_EQ(disk().RemoveFromFolder(folder, "log"), ErrorNumber::kNone);
  ASSERT_EQ(disk().RemoveFromFolder(folder, "twin"), ErrorNumber::kNone);
  ASSERT_EQ(disk().ExamineOpen(handle, &facts), ErrorNumber::kNone);
  EXPECT_EQ(facts.links, 0U) << "open, without a name";
  static_cast<void>(disk().Close(handle));
  static_cast<void>(disk().Close(folder));
}

// Each maker runs anew for each test. A further kind of disk joins the suite with a DiskWorld of
// its own and one more line here.
INSTANTIATE_TEST_SUITE_P(
    Disks, DiskContractTest,
    ::testing::Values(WorldMaker{"PosixDisk", [] { return std::make_unique<PosixWorld>(); }},
                      WorldMaker{"MemDisk", [] { return std::make_unique<MemWorld>(false); }},
                      WorldMaker{"DiskWrapper", [] { return std::make_unique<MemWorld>(true); }}),
    [](const ::testing::TestParamInfo<WorldMaker>& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------------
// What only the host has: symbolic links, processes, users.

class PosixFolderTest : public ::testing::Test {
 protected:
  PosixFolderTest() { EXPECT_EQ(disk_.OpenFolder(world_.dir(), &folder_), ErrorNumber::kNone); }
  ~PosixFolderTest() override { static_cast<void>(disk_.Close(folder_)); }

  PosixWorld world_;
  // Declared after world_ because it refers to the disk inside it. The cast holds because
  // PosixWorld hands out its own PosixDisk.
  PosixDisk& disk_ = static_cast<PosixDisk&>(world_.disk());
  FileHandle folder_ = -1;
};

TEST_F(PosixFolderTest, ASymbolicLinkIsExaminedAndReadButOpenedOnlyWhenFollowed) {
  world_.PutFile("target", kTen);
  ASSERT_EQ(symlink("target", world_.Path("link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", world_.Path("dangling").c_str()), 0);
  FileFacts facts;
  ASSERT_EQ(disk_.Examine(folder_, "link", LinkFacts::kOfTheLink, &facts), ErrorNumber::kNone);
  EXPECT_EQ(facts.kind, FileFacts::Kind::kSymbolicLink);
  std::string target;
  ASSERT_EQ(disk_.ReadLink(folder_, "link", &target), ErrorNumber::kNone);
  EXPECT_EQ(target, "target");
  EXPECT_EQ(disk_.ReadLink(folder_, "target", &target), ErrorNumber::kFileNotFound);
  FileHandle handle = -1;
  EXPECT_EQ(disk_.OpenInFolder(folder_, "link", OpenIntent::kReadNotFollowing, &handle),
            ErrorNumber::kFileNotFound);
  EXPECT_EQ(disk_.OpenInFolder(folder_, "link", OpenIntent::kAppendNotFollowing, &handle),
            ErrorNumber::kFileNotFound);
  ASSERT_EQ(disk_.OpenInFolder(folder_, "link", OpenIntent::kRead, &handle), ErrorNumber::kNone);
  static_cast<void>(disk_.Close(handle));
  // Creation never goes through a link, not even one that leads nowhere.
  EXPECT_EQ(disk_.CreateInFolder(folder_, "dangling", NewFileAccess::kOwnerOnly, &handle),
            ErrorNumber::kFileAlreadyExists);
  EXPECT_FALSE(std::filesystem::exists(world_.Path("nowhere")));
  // Removing a link removes the link alone.
  ASSERT_EQ(disk_.RemoveFromFolder(folder_, "link"), ErrorNumber::kNone);
  EXPECT_EQ(world_.FileBytes("target"), kTen);
}

TEST_F(PosixFolderTest, ALinkThroughTheDescriptorNamesTheOpenFileWhateverItsNameBecame) {
  world_.PutFile("log", kTen);
  FileHandle handle = -1;
  ASSERT_EQ(disk_.OpenInFolder(folder_, "log", OpenIntent::kReadNotFollowing, &handle),
            ErrorNumber::kNone);
  ASSERT_EQ(rename(world_.Path("log").c_str(), world_.Path("moved").c_str()), 0);
  ASSERT_EQ(symlink("/etc/passwd", world_.Path("log").c_str()), 0);
  ASSERT_EQ(disk_.LinkInFolder(handle, folder_, "kept"), ErrorNumber::kNone);
  FileFacts kept;
  FileFacts moved;
  ASSERT_EQ(disk_.Examine(folder_, "kept", LinkFacts::kOfTheLink, &kept), ErrorNumber::kNone);
  ASSERT_EQ(disk_.Examine(folder_, "moved", LinkFacts::kOfTheLink, &moved), ErrorNumber::kNone);
  EXPECT_TRUE(kept.SameFileAs(moved));
  static_cast<void>(disk_.Close(handle));
}

TEST_F(PosixFolderTest, AnOpenerElsewhereWaitsForTheLeaseAndBreaksIt) {
  world_.PutFile("log", kTen);
  FileHandle handle = -1;
  ASSERT_EQ(disk_.OpenInFolder(folder_, "log", OpenIntent::kRead, &handle), ErrorNumber::kNone);
  bool taken = false;
  bool supported = false;
  ASSERT_EQ(disk_.TakeWriteLease(handle, &taken, &supported), ErrorNumber::kNone);
  if (!supported) GTEST_SKIP() << "this file system has no leases";
  ASSERT_TRUE(taken);
  std::array<int, 2> opened{};
  ASSERT_EQ(pipe(opened.data()), 0);
  const std::string path = world_.Path("log");
  const pid_t child = fork();
  if (child == 0) {
    // Waits in open until the lease is released, then says so.
    const int fd = open(path.c_str(), O_RDONLY);
    const char done = fd >= 0 ? 'y' : 'n';
    _exit(write(opened[1], &done, 1) == 1 ? 0 : 1);
  }
  close(opened[1]);
  // The lease is being broken once the child waits in its open.
  int held = F_WRLCK;
  for (int polls = 0; held == F_WRLCK && polls < 10000; ++polls) {
    held = fcntl(handle, F_GETLEASE);
    if (held == F_WRLCK) usleep(1000);
  }
  EXPECT_NE(held, F_WRLCK) << "the child's open never broke the lease";
  const int flags = fcntl(opened[0], F_GETFL);
  ASSERT_EQ(fcntl(opened[0], F_SETFL, flags | O_NONBLOCK), 0);
  char done = 0;
  EXPECT_EQ(read(opened[0], &done, 1), -1) << "the child opened before the release";
  bool broken = false;
  ASSERT_EQ(disk_.ReleaseLease(handle, &broken), ErrorNumber::kNone);
  EXPECT_TRUE(broken);
  ASSERT_EQ(fcntl(opened[0], F_SETFL, flags), 0);
  ASSERT_EQ(read(opened[0], &done, 1), 1);
  EXPECT_EQ(done, 'y');
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(opened[0]);
  static_cast<void>(disk_.Close(handle));
}

TEST_F(PosixFolderTest, RootGivesAnUnnamedFileAnyOwnerBeforeItIsNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
  FileHandle handle = -1;
  bool supported = false;
  ASSERT_EQ(disk_.CreateUnnamed(folder_, &handle, &supported), ErrorNumber::kNone);
  if (!supported) GTEST_SKIP() << "this file system makes no unnamed files";
  ASSERT_EQ(disk_.SetOwnership(handle, 65534, 65534, 0640), ErrorNumber::kNone);
  ASSERT_EQ(disk_.LinkInFolder(handle, folder_, "log"), ErrorNumber::kNone);
  struct stat st {};
  ASSERT_EQ(stat(world_.Path("log").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534U);
  EXPECT_EQ(st.st_gid, 65534U);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
  static_cast<void>(disk_.Close(handle));
}

}  // namespace
}  // namespace logsnip
