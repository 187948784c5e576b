// SPDX-License-Identifier: MIT
// The disk work of a whole run over the in-memory disk: the CALLERS file is
// read in one piece however far the search and the copies go, and every
// kept record costs exactly one write.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/console.h"
#include "interactive/main_sequence.h"
#include "log/drives.h"
#include "support/callers_log.h"
#include "support/fake_terminal.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using testing::Activity;
using testing::BlankFiller;
using testing::Call;
using testing::Join;
using testing::TripleZero;
using testing::ZeroFiller;

// Days 01 to 14 of January 1987, each with calls followed by activity
// records, triple-zero records and fillers: 3000 records, 192000 bytes.
std::vector<std::string> LongLog() {
  std::vector<std::string> log;
  for (int n = 0; log.size() < 3000; ++n) {
    const int day = 1 + n / 110;
    const std::string date = "01-" + std::string(1, static_cast<char>('0' + day / 10)) +
                             std::string(1, static_cast<char>('0' + day % 10)) + "-87";
    log.push_back(Call(date));
    switch (n % 7) {
      case 0: log.push_back(TripleZero()); break;   // kept: a call follows
      case 3: log.push_back(BlankFiller()); break;  // dropped
      case 5: log.push_back(ZeroFiller()); break;   // dropped
      default: log.push_back(Activity(n % 9)); break;
    }
    if (n % 11 == 0)
      log.push_back(TripleZero());  // dropped: another triple-zero follows, or a call
  }
  log.resize(3000);
  return log;
}

// Kept records in an output file of `bytes`: 64 bytes each, less a zero
// half that pads an odd count.
std::size_t KeptRecords(const std::vector<std::uint8_t>& bytes) {
  std::size_t records = bytes.size() / 64;
  if (records > 0 && std::all_of(bytes.end() - 64, bytes.end(), [](auto b) { return b == 0; })) {
    --records;
  }
  return records;
}

TEST(RunDiskCallsTest, ReadsTheLogInOnePieceAndWritesEachKeptRecordOnce) {
  MemDisk disk;
  disk.AddFile("callers", Join(LongLog()));
  FakeTerminal terminal;
  terminal.Type("x01-07-87");
  terminal.Press(CharKey(13));
  terminal.Type("saved.log");
  terminal.Press(CharKey(13));
  Console console(terminal);
  Drives drives(disk, {});
  MainSequence(console, drives, std::chrono::milliseconds(0)).Run();

  const std::vector<DiskCallRecord> reads = disk.CallsOf(DiskCall::kRead);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_NE(reads[0].path.find("callers"), std::string::npos);
  EXPECT_EQ(reads[0].offset, 0u);
  EXPECT_GE(reads[0].length, 3000u * 64);

  for (const std::string name : {"saved.log", "callers.new"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(disk.FileBytes(name).has_value()) << ::testing::PrintToString(disk.FileNames("."));
    const std::vector<std::uint8_t> bytes = *disk.FileBytes(name);
    ASSERT_GT(bytes.size(), 64u * 1024) << "the copy must span more than one old read window";
    std::size_t writes = 0;
    for (const DiskCallRecord& call : disk.CallsOf(DiskCall::kWrite)) {
      if (call.path.ends_with(name)) ++writes;
    }
    EXPECT_EQ(writes, KeptRecords(bytes));
  }
}

// The end of a split: each output synced, then each folder that holds one,
// once, and only then the closes.
struct DurableEndCase {
  const char* what;
  std::string typed_name;
  std::vector<std::string> expected;  // the sync and close calls, in order
};

class DurableEndTest : public ::testing::TestWithParam<DurableEndCase> {};

TEST_P(DurableEndTest, SyncsEachOutputAndEachFolderOnceBeforeClosing) {
  MemDisk disk;
  disk.AddDirectory("sub");
  disk.AddFile("callers", Join({Call("01-01-87"), Call("01-02-87"), Call("01-03-87")}));
  FakeTerminal terminal;
  terminal.Type("x01-02-87\r" + GetParam().typed_name + "\r");
  Console console(terminal);
  DriveDirectories directories;
  directories[1] = "sub";  // A:
  directories[2] = ".";    // B: the current directory under another name
  Drives drives(disk, directories);
  MainSequence(console, drives, std::chrono::milliseconds(0)).Run();
  std::vector<std::string> seen;
  for (const DiskCallRecord& call : disk.calls()) {
    switch (call.call) {
      case DiskCall::kSync: seen.push_back("sync " + call.path); break;
      case DiskCall::kSyncFolder: seen.push_back("sync-folder " + call.path); break;
      case DiskCall::kClose:
        if (!call.on_folder) seen.push_back("close " + call.path);
        break;
      default: break;
    }
  }
  EXPECT_EQ(seen, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DurableEndTest,
    ::testing::Values(DurableEndCase{"SameFolder",
                                     "saved.log",
                                     {"sync saved.log", "sync callers.new", "sync-folder .",
                                      "close callers", "close saved.log", "close callers.new"}},
                      DurableEndCase{"OtherFolder",
                                     "a:saved.log",
                                     {"sync sub/saved.log", "sync callers.new", "sync-folder sub",
                                      "sync-folder .", "close callers", "close sub/saved.log",
                                      "close callers.new"}},
                      DurableEndCase{"SameFolderByAnotherPath",
                                     "b:saved.log",
                                     {"sync saved.log", "sync callers.new", "sync-folder .",
                                      "close callers", "close saved.log", "close callers.new"}}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST(NoOutputTest, DateNotFoundSyncsNothing) {
  MemDisk disk;
  disk.AddFile("callers", Join({Call("01-01-87")}));
  FakeTerminal terminal;
  terminal.Type("x05-05-87\rsaved.log\r");
  Console console(terminal);
  Drives drives(disk, {});
  MainSequence(console, drives, std::chrono::milliseconds(0)).Run();
  EXPECT_TRUE(disk.CallsOf(DiskCall::kSync).empty());
  EXPECT_TRUE(disk.CallsOf(DiskCall::kSyncFolder).empty());
}

}  // namespace
}  // namespace logsnip
