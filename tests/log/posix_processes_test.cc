// SPDX-License-Identifier: MIT
// The host's processes: the real /proc for what only it can show (another
// process holding a file, the running user), and folders laid out like
// /proc for what a process may show (descriptors that cannot be read,
// descriptors whose links lead where their files are not).
#include "log/posix_processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/holding_process.h"

namespace logsnip {
namespace {

namespace fs = std::filesystem;

// A fresh temporary folder, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "processes_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

const auto kNoDeadline = std::chrono::steady_clock::time_point::max();
const std::function<bool()> kNeverStop = [] { return false; };

class PosixProcessesTest : public ::testing::Test {
 protected:
  PosixProcessesTest() {
    WriteText(scratch_.path() / "log", "records");
    WriteText(scratch_.path() / "other", "records");
    log_ = open((scratch_.path() / "log").c_str(), O_RDONLY | O_CLOEXEC);
    other_ = open((scratch_.path() / "other").c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~PosixProcessesTest() override {
    close(log_);
    close(other_);
  }

  HolderScan Scan(Processes& processes, FileHandle handle) {
    HolderScan scan{{{1, "stale", true}}, false};
    EXPECT_EQ(processes.FindHolders(handle, kNoDeadline, kNeverStop, &scan), ErrorNumber::kNone);
    return scan;
  }

  ScratchFolder scratch_;
  FileHandle log_ = -1;
  FileHandle other_ = -1;
};

TEST_F(PosixProcessesTest, AnotherProcessThatHasTheFileOpenIsFoundAndThisOneIsLeftOut) {
  PosixProcesses processes;
  EXPECT_EQ(Scan(processes, log_), (HolderScan{{}, true})) << "this process holds it";
  testing::HoldingProcess holder(scratch_.path() / "log", O_RDONLY);
  // Beside it, only processes of this machine that no one may examine.
  const HolderScan scan = Scan(processes, log_);
  EXPECT_TRUE(scan.complete);
  EXPECT_EQ(std::count(scan.holders.begin(), scan.holders.end(),
                       FileHolder{holder.pid(), holder.Command(), true}),
            1);
  for (const FileHolder& other : scan.holders) {
    EXPECT_TRUE(other.pid == holder.pid() || !other.seen) << other.pid << " " << other.command;
  }
  // A file that no other process has open: the kernel says so.
  EXPECT_EQ(Scan(processes, other_), (HolderScan{{}, true}));
}

TEST_F(PosixProcessesTest, TheRunningUserIsTheSystemsOwn) {
  PosixProcesses processes;
  RunIdentity who;
  ASSERT_EQ(processes.WhoRuns(&who), ErrorNumber::kNone);
  EXPECT_EQ(who.user, geteuid());
  EXPECT_EQ(who.group, getegid());
  EXPECT_EQ(who.privileged, geteuid() == 0);
}

// A folder laid out like /proc, with "self" the real one, holding one
// process whose entries a case lays ou
class FakeProcTest : public PosixProcessesTest {
 protected:
  static constexpr int kPid = 4000001;

  FakeProcTest() {
    // A second descriptor of the file, so that the kernel cannot say that
    // nothing else has it open and the scan reads the folder.
    again_ = open((scratch_.path() / "log").c_str(), O_RDONLY | O_CLOEXEC);
    fs::create_directory(root());
    fs::create_directory_symlink("/proc/self", root() / "self");
    struct stat facts {};
    EXPECT_EQ(fstat(log_, &facts), 0);
    inode_ = facts.st_ino;
    struct statx extended {};
    EXPECT_EQ(statx(log_, "", AT_EMPTY_PATH, STATX_MNT_ID, &extended), 0);
    EXPECT_NE(extended.stx_mask & STATX_MNT_ID, 0U) << "this kernel tells no mount numbers";
    mount_ = extended.stx_mnt_id;
    std::array<char, 4096> link{};
    const std::string own = "/proc/self/fd/" + std::to_string(log_);
    const ssize_t n = readlink(own.c_str(), link.data(), link.size());
    EXPECT_GT(n, 0);
    own_link_ = std::string(link.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
  }

  fs::path root() const { return scratch_.path() / "proc"; }
  fs::path process() const { return root() / std::to_string(kPid); }
  // The process, with its command name, an fd folder and an fdinfo one.
  void AddProcess() const {
    fs::create_directories(process() / "fd");
    fs::create_directories(process() / "fdinfo");
    WriteText(process() / "comm", "writer\n");
  }
  // Its descriptor 3: a link to `target`, and an fdinfo text that tells
  // `inode` on mount `mount` (no inode line where `inode` is nothing).
  void AddDescriptor(const std::string& target, std::uint64_t mount,
                     std::optional<std::uint64_t> inode) const {
    fs::create_symlink(target, process() / "fd" / "3");
    std::string info = "pos:\t0\nflags:\t0100000\nmnt_id:\t" + std::to_string(mount) + "\n";
    if (inode) info += "ino:\t" + std::to_string(*inode) + "\n";
    WriteText(process() / "fdinfo" / "3", info);
  }

  ~FakeProcTest() override { close(again_); }

  FileHandle again_ = -1;
  std::uint64_t inode_ = 0;
  std::uint64_t mount_ = 0;
  std::string own_link_;
};

TEST_F(FakeProcTest, ADescriptorIsTheFileWhenItsFdinfoSaysSoWhereverItsLinkLeads) {
  const std::string fifo = (scratch_.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string log_path = (scratch_.path() / "log").string();
  const FileHolder holder{kPid, "writer", true};
  const FileHolder unseen{kPid, "writer", false};
  struct Case {
    std::string what;
    std::function<void()> lay_out;
    std::vector<FileHolder> holders;
  };
  const std::vector<Case> cases = {
      {"fdinfo names the file; the link leads nowhere",
       [this] {
         AddProcess();
         AddDescriptor("/nowhere/at/all", mount_, inode_);
       },
       {holder}},
      {"fdinfo names another inode; the link leads to the file",
       [&] {
         AddProcess();
         AddDescriptor(log_path, mount_, inode_ + 1);
       },
       {}},
      {"fdinfo names the inode on a mount of another device",
       [&] {
         AddProcess();
         AddDescriptor(log_path, 0xFFFFFFF0, inode_);
       },
       {}},
      {"fdinfo tells no inode; the link reads as this process's own",
       [this] {
         AddProcess();
         AddDescriptor(own_link_, mount_, std::nullopt);
       },
       {holder}},
      {"fdinfo tells no inode; the link is to a pipe, which is never opened",
       [&] {
         AddProcess();
         AddDescriptor(fifo, mount_, std::nullopt);
       },
       {}},
      {"the fd folder cannot be listed",
       [this] {
         fs::create_directories(process());
         WriteText(process() / "comm", "writer\n");
         WriteText(process() / "fd", "");
       },
       {unseen}},
      {"a descriptor's fdinfo and link cannot be read",
       [this] {
         AddProcess();
         fs::create_directory(process() / "fd" / "3");
         fs::create_directory(process() / "fdinfo" / "3");
       },
       {unseen}},
      {"the process went: no fd folder",
       [this] {
         AddProcess();
         fs::remove(process() / "fd");
       },
       {}},
      {"a descriptor closed meanwhile: no fdinfo, no link", [this] { AddProcess(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(process());
    c.lay_out();
    PosixProcesses processes(root().string());
    EXPECT_EQ(Scan(processes, log_), (HolderScan{c.holders, true}));
  }
}

TEST_F(FakeProcTest, AScanStopsAtItsDeadlineOrWhenAskedWithWhatItDidNotSeeCountedAsHeld) {
  AddProcess();
  AddDescriptor("/nowhere", mount_, inode_);
  PosixProcesses processes(root().string());
  HolderScan scan;
  const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  ASSERT_EQ(processes.FindHolders(log_, past, kNeverStop, &scan), ErrorNumber::kNone);
  EXPECT_EQ(scan, (HolderScan{{}, false}));
  int asked = 0;
  ASSERT_EQ(processes.FindHolders(
                log_, kNoDeadline, [&] { return ++asked > 0; }, &scan),
            ErrorNumber::kNone);
  EXPECT_EQ(scan, (HolderScan{{}, false}));
  EXPECT_EQ(asked, 1);
}

TEST_F(FakeProcTest, AMissingProcFolderIsAnErrorWithItsErrnoAndPath) {
  const std::string root = (scratch_.path() / "no-proc").string();
  PosixProcesses processes(root);
  HolderScan scan;
  const SystemFailure failure = processes.FindHolders(log_, kNoDeadline, kNeverStop, &scan);
  EXPECT_EQ(failure, (SystemFailure{ErrorNumber::kDiskNotReady, ENOENT, root}));
}

}  // namespace
}  // namespace logsnip
