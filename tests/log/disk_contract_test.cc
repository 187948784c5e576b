// SPDX-License-Identifier: MIT
// One suite of contracts that every Disk keeps: the host's PosixDisk in a
// fresh temporary directory, the MemDisk that the other tests use, and a
// DiskWrapper over a MemDisk, which must pass each call on unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/disk.h"
#include "log/disk_wrapper.h"
#include "log/posix_disk.h"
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
  ~PosixWorld() override { std::filesystem::remove_all(dir_); }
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
  DiskWrapper wrapper_{disk_};
  bool wrapped_;
};

struct WorldMaker {
  std::string name;
  std::function<std::unique_ptr<DiskWorld>()> make;
};

class DiskContractTest : public ::testing::TestWithParam<WorldMaker> {
 protected:
  void SetUp() override { world_ = GetParam().make(); }
  Disk& disk() { return world_->disk(); }
  std::string Path(const std::string& name) const { return world_->Path(name); }

  FileHandle OpenOrFail(const std::string& name) {
    FileHandle handle = -1;
    EXPECT_EQ(disk().OpenForReading(Path(name), &handle), ErrorNumber::kNone);
    return handle;
  }

  std::unique_ptr<DiskWorld> world_;
};

const Bytes kTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST_P(DiskContractTest, OpeningAMissingFileGivesFileNotFound) {
  FileHandle handle = -1;
  EXPECT_EQ(disk().OpenForReading(Path("absent"), &handle), ErrorNumber::kFileNotFound);
  EXPECT_EQ(disk().OpenForReading(Path("nodir/absent"), &handle), ErrorNumber::kFileNotFound);
}

TEST_P(DiskContractTest, OpeningADirectoryGivesFileNotFound) {
  world_->MakeSubdirectory("sub");
  FileHandle handle = -1;
  EXPECT_EQ(disk().OpenForReading(Path("sub"), &handle), ErrorNumber::kFileNotFound);
}

TEST_P(DiskContractTest, OpeningUnderAFileGivesDiskNotReady) {
  world_->PutFile("plain", kTen);
  FileHandle handle = -1;
  EXPECT_EQ(disk().OpenForReading(Path("plain/x"), &handle), ErrorNumber::kDiskNotReady);
  EXPECT_EQ(disk().CreateNew(Path("plain/x"), &handle), ErrorNumber::kDiskNotReady);
}

TEST_P(DiskContractTest, CreatingAnExistingFileGivesAlreadyExistsAndLeavesItUntouched) {
  world_->PutFile("kept", kTen);
  FileHandle handle = -1;
  EXPECT_EQ(disk().CreateNew(Path("kept"), &handle), ErrorNumber::kFileAlreadyExists);
  EXPECT_EQ(world_->FileBytes("kept"), kTen);
}

TEST_P(DiskContractTest, CreatingOverADirectoryGivesAlreadyExists) {
  world_->MakeSubdirectory("sub");
  FileHandle handle = -1;
  EXPECT_EQ(disk().CreateNew(Path("sub"), &handle), ErrorNumber::kFileAlreadyExists);
}

TEST_P(DiskContractTest, CreatingInAMissingDirectoryGivesFileNotFound) {
  FileHandle handle = -1;
  EXPECT_EQ(disk().CreateNew(Path("nodir/new"), &handle), ErrorNumber::kFileNotFound);
}

TEST_P(DiskContractTest, ReadsStopAtTheEndWithoutFailing) {
  world_->PutFile("ten", kTen);
  FileHandle handle = OpenOrFail("ten");
  Bytes bytes(16, 0xEE);
  std::size_t count = 99;
  ASSERT_EQ(disk().ReadAt(handle, 4, bytes, &count), ErrorNumber::kNone);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), Bytes({5, 6, 7, 8, 9, 10}));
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
    disk().Close(handle);
  }
}

TEST_P(DiskContractTest, ANewFileIsEmptyAndHoldsWhatIsWrittenWithHolesAsZeros) {
  FileHandle handle = -1;
  ASSERT_EQ(disk().CreateNew(Path("new"), &handle), ErrorNumber::kNone);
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
  disk().Close(handle);
  EXPECT_EQ(world_->FileBytes("ten"), kTen);
}

TEST_P(DiskContractTest, TruncationCutsAFileOrFillsItWithZeros) {
  FileHandle handle = -1;
  ASSERT_EQ(disk().CreateNew(Path("new"), &handle), ErrorNumber::kNone);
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
  EXPECT_EQ(disk().Size(handle, &size), ErrorNumber::kDiskMediaError);
  EXPECT_EQ(disk().Truncate(handle, 0), ErrorNumber::kDiskMediaError);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kDiskMediaError);
  EXPECT_EQ(world_->FileBytes("ten"), kTen);
}

struct FindCase {
  std::vector<std::string> files;
  std::string asked;
  ErrorNumber result;
  std::string found;
};

TEST_P(DiskContractTest, FindMatchesLettersInAnyCaseAndPrefersTheExactName) {
  const std::vector<FindCase> cases = {
      {{"callers"}, "callers", ErrorNumber::kNone, "callers"},
      {{"CALLERS"}, "callers", ErrorNumber::kNone, "CALLERS"},
      {{"Callers.New"}, "CALLERS.NEW", ErrorNumber::kNone, "Callers.New"},
      {{"CALLERS", "callers"}, "callers", ErrorNumber::kNone, "callers"},
      {{"CALLERS", "callers"}, "CALLERS", ErrorNumber::kNone, "CALLERS"},
      {{"Callers", "CALLERS"}, "callers", ErrorNumber::kNone, "CALLERS"},  // lowest in byte order
      {{"callers"}, "callers.new", ErrorNumber::kFileNotFound, ""},
      {{"callers.new"}, "callers", ErrorNumber::kFileNotFound, ""},
      {{"\xC3\xA4x"}, "\xC3\x84x", ErrorNumber::kFileNotFound, ""},  // only A to Z fold
      {{"a[b"}, "A{B", ErrorNumber::kFileNotFound, ""},
      {{"x"}, "", ErrorNumber::kFileNotFound, ""},
      {{"x"}, ".", ErrorNumber::kFileNotFound, ""},
  };
  for (const FindCase& c : cases) {
    std::unique_ptr<DiskWorld> world = GetParam().make();
    for (const std::string& file : c.files) world->PutFile(file, kTen);
    std::string found = "unset";
    EXPECT_EQ(world->disk().Find(world->dir(), c.asked, &found), c.result) << c.asked;
    if (c.result == ErrorNumber::kNone) {
      EXPECT_EQ(found, c.found) << c.asked;
    }
  }
}

TEST_P(DiskContractTest, FindSeesOnlyOrdinaryFiles) {
  world_->MakeSubdirectory("sub");
  world_->MakeSubdirectory("DIR");
  std::string found;
  EXPECT_EQ(disk().Find(world_->dir(), "sub", &found), ErrorNumber::kFileNotFound);
  EXPECT_EQ(disk().Find(world_->dir(), "dir", &found), ErrorNumber::kFileNotFound);
  EXPECT_EQ(disk().Find(Path("sub"), "x", &found), ErrorNumber::kFileNotFound);
}

TEST_P(DiskContractTest, FindInADirectoryThatIsNotThereGivesDiskNotReady) {
  world_->PutFile("plain", kTen);
  std::string found;
  EXPECT_EQ(disk().Find(Path("missing"), "x", &found), ErrorNumber::kDiskNotReady);
  EXPECT_EQ(disk().Find(Path("missing/deeper"), "x", &found), ErrorNumber::kDiskNotReady);
  EXPECT_EQ(disk().Find(Path("plain"), "x", &found), ErrorNumber::kDiskNotReady);
  EXPECT_EQ(disk().Find(Path("plain/under"), "x", &found), ErrorNumber::kDiskNotReady);
}

TEST_P(DiskContractTest, SameDirectoryTellsOneDirectoryUnderItsSpellingsFromAnother) {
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
    bool same = !c.same;
    EXPECT_EQ(disk().SameDirectory(c.a, c.b, &same), ErrorNumber::kNone) << c.a << " " << c.b;
    EXPECT_EQ(same, c.same) << c.a << " " << c.b;
  }
}

TEST_P(DiskContractTest, SameDirectoryOfAMissingDirectoryOrAFileGivesDiskNotReady) {
  world_->PutFile("plain", kTen);
  const std::string dir = world_->dir();
  for (const std::string& bad : {Path("missing"), Path("plain"), Path("plain/under")}) {
    bool same = false;
    EXPECT_EQ(disk().SameDirectory(bad, dir, &same), ErrorNumber::kDiskNotReady) << bad;
    EXPECT_EQ(disk().SameDirectory(dir, bad, &same), ErrorNumber::kDiskNotReady) << bad;
    EXPECT_EQ(disk().SameDirectory(bad, bad, &same), ErrorNumber::kDiskNotReady) << bad;
  }
}

TEST_P(DiskContractTest, SyncMakesAWrittenFileAndItsDirectoryDurable) {
  FileHandle handle = -1;
  ASSERT_EQ(disk().CreateNew(Path("out"), &handle), ErrorNumber::kNone);
  ASSERT_EQ(disk().WriteAt(handle, 0, kTen), ErrorNumber::kNone);
  EXPECT_EQ(disk().Sync(handle), ErrorNumber::kNone);
  EXPECT_EQ(disk().SyncDirectory(world_->dir()), ErrorNumber::kNone);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("out"), kTen);
}

TEST_P(DiskContractTest, SyncingAMissingDirectoryGivesDiskNotReady) {
  EXPECT_EQ(disk().SyncDirectory(Path("absent")), ErrorNumber::kDiskNotReady);
}

TEST_P(DiskContractTest, ListFilesNamesTheOrdinaryFilesOfADirectory) {
  world_->PutFile("one", kTen);
  world_->PutFile("two", {});
  world_->MakeSubdirectory("sub");
  std::vector<std::string> names = {"stale"};
  ASSERT_EQ(disk().ListFiles(world_->dir(), &names), ErrorNumber::kNone);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
  ASSERT_EQ(disk().ListFiles(Path("sub"), &names), ErrorNumber::kNone);
  EXPECT_TRUE(names.empty());
  for (const std::string& bad : {Path("missing"), Path("one"), Path("one/under")}) {
    EXPECT_EQ(disk().ListFiles(bad, &names), ErrorNumber::kDiskNotReady) << bad;
  }
}

TEST_P(DiskContractTest, OpeningForAppendingNeedsAnExistingOrdinaryFile) {
  world_->PutFile("plain", kTen);
  world_->MakeSubdirectory("sub");
  struct Case {
    std::string name;
    ErrorNumber result;
  };
  const std::vector<Case> cases = {
      {"absent", ErrorNumber::kFileNotFound},
      {"nodir/absent", ErrorNumber::kFileNotFound},
      {"sub", ErrorNumber::kFileNotFound},
      {"plain/x", ErrorNumber::kDiskNotReady},
  };
  for (const Case& c : cases) {
    FileHandle handle = -1;
    EXPECT_EQ(disk().OpenForAppending(Path(c.name), &handle), c.result) << c.name;
  }
  EXPECT_EQ(world_->FileBytes("plain"), kTen);
}

TEST_P(DiskContractTest, AnAppendLandsAtTheEndAsItIsThen) {
  world_->PutFile("log", {1, 2});
  FileHandle handle = -1;
  ASSERT_EQ(disk().OpenForAppending(Path("log"), &handle), ErrorNumber::kNone);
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
  FileHandle first = -1;
  FileHandle second = -1;
  ASSERT_EQ(disk().OpenForAppending(Path("log"), &first), ErrorNumber::kNone);
  ASSERT_EQ(disk().OpenForAppending(Path("log"), &second), ErrorNumber::kNone);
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
  disk().Close(reading);
  FileHandle appending = -1;
  ASSERT_EQ(disk().OpenForAppending(Path("ten"), &appending), ErrorNumber::kNone);
  ASSERT_EQ(disk().Close(appending), ErrorNumber::kNone);
  EXPECT_EQ(disk().Append(appending, Bytes{0}), ErrorNumber::kDiskMediaError);
  EXPECT_EQ(world_->FileBytes("ten"), kTen);
}

TEST_P(DiskContractTest, PublishGivesAFileItsNameAndNeverReplacesOne) {
  world_->PutFile("temp", kTen);
  world_->PutFile("taken", {9});
  world_->MakeSubdirectory("sub");
  for (const char* taken : {"taken", "sub"}) {
    EXPECT_EQ(disk().Publish(Path("temp"), Path(taken)), ErrorNumber::kFileAlreadyExists) << taken;
  }
  EXPECT_EQ(world_->FileBytes("temp"), kTen);
  EXPECT_EQ(world_->FileBytes("taken"), Bytes{9});
  ASSERT_EQ(disk().Publish(Path("temp"), Path("final")), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("final"), kTen);
  EXPECT_EQ(world_->FileBytes("temp"), std::nullopt);
  EXPECT_EQ(disk().Publish(Path("temp"), Path("other")), ErrorNumber::kFileNotFound);
  EXPECT_EQ(world_->FileBytes("other"), std::nullopt);
}

TEST_P(DiskContractTest, ReplacePutsAFileInPlaceOfWhatHasTheName) {
  struct Case {
    std::string what;
    std::vector<std::string> files;  // each holding its name's first byte
    std::string from;
    std::string to;
    ErrorNumber result;
    std::vector<std::string> left;  // the files after, in byte order
    Bytes to_bytes;                 // what `to` holds after
  };
  const std::vector<Case> cases = {
      {"over another file", {"new", "old"}, "new", "old", ErrorNumber::kNone, {"old"}, {'n'}},
      {"to a free name", {"new"}, "new", "old", ErrorNumber::kNone, {"old"}, {'n'}},
      {"a missing file", {"old"}, "new", "old", ErrorNumber::kFileNotFound, {"old"}, {'o'}},
      {"a file by itself", {"old"}, "old", "old", ErrorNumber::kNone, {"old"}, {'o'}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<DiskWorld> world = GetParam().make();
    for (const std::string& file : c.files) {
      world->PutFile(file, {static_cast<std::uint8_t>(file[0])});
    }
    EXPECT_EQ(world->disk().Replace(world->Path(c.from), world->Path(c.to)), c.result) << c.what;
    std::vector<std::string> left;
    ASSERT_EQ(world->disk().ListFiles(world->dir(), &left), ErrorNumber::kNone);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(world->FileBytes(c.to), c.to_bytes) << c.what;
  }
}

TEST_P(DiskContractTest, RemoveTakesTheNameAndAnOpenHandleKeepsTheBytes) {
  world_->PutFile("ten", kTen);
  FileHandle handle = OpenOrFail("ten");
  ASSERT_EQ(disk().Remove(Path("ten")), ErrorNumber::kNone);
  EXPECT_EQ(world_->FileBytes("ten"), std::nullopt);
  Bytes back(10, 0);
  std::size_t count = 0;
  EXPECT_EQ(disk().ReadAt(handle, 0, back, &count), ErrorNumber::kNone);
  EXPECT_EQ(back, kTen);
  EXPECT_EQ(disk().Close(handle), ErrorNumber::kNone);
  for (const char* missing : {"ten", "never", "nodir/x"}) {
    EXPECT_EQ(disk().Remove(Path(missing)), ErrorNumber::kFileNotFound) << missing;
  }
}

TEST_P(DiskContractTest, SameFileFollowsTheOpenFileNotItsName) {
  world_->PutFile("log", kTen);
  world_->PutFile("twin", kTen);  // the same bytes, another file
  FileHandle handle = OpenOrFail("log");
  struct Look {
    std::string path;
    bool same;
  };
  auto look = [&](const std::string& when, const std::vector<Look>& looks) {
    for (const Look& l : looks) {
      bool same = !l.same;
      EXPECT_EQ(disk().SameFile(handle, Path(l.path), &same), ErrorNumber::kNone)
          << when << ": " << l.path;
      EXPECT_EQ(same, l.same) << when << ": " << l.path;
    }
  };
  look("at the start", {{"log", true}, {"twin", false}, {"absent", false}, {"nodir/log", false}});
  ASSERT_EQ(disk().Publish(Path("log"), Path("moved")), ErrorNumber::kNone);
  look("renamed", {{"moved", true}, {"log", false}});
  ASSERT_EQ(disk().Replace(Path("twin"), Path("moved")), ErrorNumber::kNone);
  look("with another file put in its place", {{"moved", false}, {"twin", false}});
  ASSERT_EQ(disk().Close(handle), ErrorNumber::kNone);
  bool same = false;
  EXPECT_EQ(disk().SameFile(handle, Path("moved"), &same), ErrorNumber::kDiskMediaError);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, DiskContractTest,
    ::testing::Values(WorldMaker{"PosixDisk", [] { return std::make_unique<PosixWorld>(); }},
                      WorldMaker{"MemDisk", [] { return std::make_unique<MemWorld>(false); }},
                      WorldMaker{"DiskWrapper", [] { return std::make_unique<MemWorld>(true); }}),
    [](const ::testing::TestParamInfo<WorldMaker>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace logsnip
