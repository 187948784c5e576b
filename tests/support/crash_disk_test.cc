// SPDX-License-Identifier: MIT
// What the crash disk keeps: torn and zero-filled states of bytes written
// since a sync, an exchange as one change of names, and a logger that
// waits for a write lease.
#include "support/crash_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/mem_disk.h"

namespace logsnip {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Filled(std::size_t count, std::uint8_t value) {
  return Bytes(count, value);
}

// The bytes of `name` in ".", in `image`; nothing when no name leads there.
std::optional<Bytes> BytesIn(const MemDisk::Image& image, const std::string& name) {
  // The image keeps names apart from contents: a name leads to a key, and the key to the bytes in
  // `files`. `at` throws for a missing folder or a dangling key, so only an absent name yields
  // nothing.
  const auto& names = image.names.at(".");
  auto found = names.find(name);
  if (found == names.end()) return std::nullopt;
  return image.files.at(found->second).bytes;
}

class CrashDiskTest : public ::testing::Test {
 protected:
  // EXPECT, because the ASSERT macros return from the function and a constructor cannot do that.
  // The body runs once `folder_` has its initial -1, so the handle is not overwritten.
  CrashDiskTest() { EXPECT_EQ(crash_.OpenFolder(".", &folder_), ErrorNumber::kNone); }
  ~CrashDiskTest() override { static_cast<void>(crash_.Close(folder_)); }

  // A disk whose "log", ten bytes, is durable.
  static MemDisk WithLog() {
    MemDisk disk;
    disk.AddFile("log", Filled(10, 1));
    return disk;
  }

  // Declared before `crash_`, which is built on a reference to it; swapping the two would hand
  // over a disk not yet constructed.
  MemDisk inner_ = WithLog();
  CrashDisk crash_{inner_};
  FileHandle folder_ = -1;
};

TEST_F(CrashDiskTest, BytesAddedSinceASyncAreTornOrZeroFilledOneFileAtATime) {
  FileHandle log = -1;
  ASSERT_EQ(crash_.OpenInFolder(folder_, "log", OpenIntent::kAppendNotFollowing, &log),
            ErrorNumber::kNone);
  ASSERT_EQ(crash_.Append(log, Filled(100, 2)), ErrorNumber::kNone);
  // Without tears the append is either lost or kept whole: two states. Both lists are computed
  // before the close, so that the newest moment is the one the append left.
  const std::vector<MemDisk::Image> whole =
      CrashDisk::CrashStates(crash_.moments().back(), CrashDisk::Tears::kNone);
  const std::vector<MemDisk::Image> states = CrashDisk::CrashStates(crash_.moments().back());
  static_cast<void>(crash_.Close(log));
  ASSERT_EQ(whole.size(), 2U);
  EXPECT_EQ(BytesIn(whole[0], "log"), Filled(10, 1)) << "the durable state first";
  std::vector<std::size_t> lengths;
  for (const MemDisk::Image& image : states) lengths.push_back(BytesIn(image, "log")->size());
  // First lost (10) and kept (10 + 100), then the cuts that keep 1, 36, 63 or 64 of the new bytes,
  // and last the full length with zeros for the new bytes.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{10, 110, 11, 46, 73, 74, 110}));
  // States 2 to 5 are the torn ones. What follows the ten durable bytes must be a piece of the
  // appended 2s, not zeros.
  for (std::size_t i = 2; i < 6; ++i) {
    const Bytes torn = *BytesIn(states[i], "log");
    EXPECT_TRUE(std::all_of(torn.begin() + 10, torn.end(), [](std::uint8_t b) { return b == 2; }));
  }
  Bytes zero_filled = Filled(10, 1);
  zero_filled.resize(110, 0);
  EXPECT_EQ(BytesIn(states[6], "log"), zero_filled);
}

TEST_F(CrashDiskTest, TornStatesOfTwoFilesAreNotMultipliedTogether) {
  FileHandle a = -1;
  FileHandle b = -1;
  ASSERT_EQ(crash_.CreateInFolder(folder_, "a", NewFileAccess::kOwnerOnly, &a), ErrorNumber::kNone);
  ASSERT_EQ(crash_.CreateInFolder(folder_, "b", NewFileAccess::kOwnerOnly, &b), ErrorNumber::kNone);
  // Makes both names durable before the writes. Otherwise a state could lack a name, and the
  // dereferences in the loop below would have no bytes to look at.
  ASSERT_EQ(crash_.SyncFolder(folder_), ErrorNumber::kNone);
  // Two bytes leave a single place to tear, after the first. The values are not zero, so a written
  // file differs from a zero-filled one.
  ASSERT_EQ(crash_.WriteAt(a, 0, Filled(2, 3)), ErrorNumber::kNone);
  ASSERT_EQ(crash_.WriteAt(b, 0, Filled(2, 4)), ErrorNumber::kNone);
  const std::vector<MemDisk::Image> states = CrashDisk::CrashStates(crash_.moments().back());
  static_cast<void>(crash_.Close(a));
  static_cast<void>(crash_.Close(b));
  // Each file kept or lost (4), then each torn at 1 byte or zero-filled
  // with the other kept or lost (2 x 2 x 2).
  EXPECT_EQ(states.size(), 12U);
  for (const MemDisk::Image& image : states) {
    // A lost write leaves the file empty and a kept one leaves two 3s, so neither counts as torn
    // here; only one byte or two zeros do.
    const bool a_torn = BytesIn(image, "a")->size() == 1 || BytesIn(image, "a") == Bytes(2, 0);
    const bool b_torn = BytesIn(image, "b")->size() == 1 || BytesIn(image, "b") == Bytes(2, 0);
    EXPECT_FALSE(a_torn && b_torn);
  }
}

TEST_F(CrashDiskTest, AnExchangeIsOneChangeOfNamesUntilTheFolderIsSynced) {
  inner_.AddFile("new", Filled(3, 7));
  // Built after "new" is added, since the fixture's `crash_` was made when the disk held only
  // "log". It needs a folder handle of its own too.
  CrashDisk crash(inner_);  // both files durable under their names
  FileHandle folder = -1;
  ASSERT_EQ(crash.OpenFolder(".", &folder), ErrorNumber::kNone);
  bool supported = false;
  ASSERT_EQ(crash.ExchangeInFolder(folder, "new", "log", &supported), ErrorNumber::kNone);
  ASSERT_TRUE(supported);
  const CrashDisk::Moment& exchanged = crash.moments().back();
  // A single pending change gives two states, before and after. Two separate renames could also
  // leave a state in which just one of the names had moved.
  ASSERT_EQ(exchanged.pending.size(), 1U);
  const std::vector<MemDisk::Image> states = CrashDisk::CrashStates(exchanged);
  ASSERT_EQ(states.size(), 2U);
  EXPECT_EQ(BytesIn(states[0], "log"), Filled(10, 1));
  EXPECT_EQ(BytesIn(states[1], "log"), Filled(3, 7));
  EXPECT_EQ(BytesIn(states[1], "new"), Filled(10, 1));
  ASSERT_EQ(crash.SyncFolder(folder), ErrorNumber::kNone);
  EXPECT_TRUE(crash.moments().back().pending.empty());
  static_cast<void>(crash.Close(folder));
}

TEST_F(CrashDiskTest, ALoggerWaitsForTheLeaseAndItsRecordsCountOnlyOnceMade) {
  FileHandle log = -1;
  ASSERT_EQ(crash_.OpenInFolder(folder_, "log", OpenIntent::kRead, &log), ErrorNumber::kNone);
  bool taken = false;
  bool supported = false;
  ASSERT_EQ(crash_.TakeWriteLease(log, &taken, &supported), ErrorNumber::kNone);
  ASSERT_TRUE(taken);
  // Taken before the exchange, while "log" still names the leased file, to tell later which file
  // each record was aimed at.
  const std::uint64_t inode = inner_.FactsOf("log")->inode;
  EXPECT_EQ(crash_.AppendAndSync("log", Filled(4, 5)), inode);
  // The record waits; the names change under it, and it still goes to
  // the file it was aimed at, as does the one queued behind it.
  inner_.AddFile("fresh", Bytes{});
  bool exchanged = false;
  ASSERT_EQ(crash_.ExchangeInFolder(folder_, "fresh", "log", &exchanged), ErrorNumber::kNone);
  EXPECT_EQ(crash_.moments().back().waiting, 1);
  // After the exchange "fresh" names the leased file, so this record is aimed at the same inode
  // and queues as the second.
  EXPECT_EQ(crash_.AppendAndSync("fresh", Filled(4, 6)), inode);
  EXPECT_EQ(crash_.WaitingAppends(), 2);
  EXPECT_EQ(crash_.moments().back().appends, 0);
  EXPECT_EQ(inner_.FileBytes("fresh")->size(), 10U) << "nothing written yet";
  bool broken = false;
  // Releasing reports the lease as broken because a logger wanted it, and both waiting records are
  // made: waiting goes from 2 to 0, `appends` from 0 to 2.
  ASSERT_EQ(crash_.ReleaseLease(log, &broken), ErrorNumber::kNone);
  EXPECT_TRUE(broken);
  EXPECT_EQ(crash_.WaitingAppends(), 0);
  EXPECT_EQ(crash_.moments().back().appends, 2);
  EXPECT_EQ(crash_.moments().back().made, 2);
  Bytes made = Filled(10, 1);
  made.insert(made.end(), 4, 5);
  made.insert(made.end(), 4, 6);
  // Ten 1s, four 5s, four 6s: the queue keeps its order. The running disk shows them under
  // "fresh", but the folder was never synced, so the durable state checked next still has that
  // file as "log".
  EXPECT_EQ(inner_.FileBytes("fresh"), made);
  // Made and synced: what a crash keeps.
  EXPECT_EQ(BytesIn(CrashDisk::CrashStates(crash_.moments().back())[0], "log"), made);
  static_cast<void>(crash_.Close(log));
}

TEST_F(CrashDiskTest, ClosingTheLeasedHandleLetsTheLoggerGoOn) {
  FileHandle log = -1;
  ASSERT_EQ(crash_.OpenInFolder(folder_, "log", OpenIntent::kRead, &log), ErrorNumber::kNone);
  bool taken = false;
  bool supported = false;
  ASSERT_EQ(crash_.TakeWriteLease(log, &taken, &supported), ErrorNumber::kNone);
  ASSERT_TRUE(taken);
  crash_.AppendAndSync("log", Filled(4, 5));
  EXPECT_EQ(crash_.WaitingAppends(), 1);
  // No ReleaseLease here: the close alone must end the lease and let the record through, 10 + 4 =
  // 14 bytes.
  ASSERT_EQ(crash_.Close(log), ErrorNumber::kNone);
  EXPECT_EQ(crash_.WaitingAppends(), 0);
  EXPECT_EQ(inner_.FileBytes("log")->size(), 14U);
}

TEST_F(CrashDiskTest, AnUnsyncedLoggerAppendMayBeTornAndNeverCountsAsSynced) {
  ASSERT_TRUE(crash_.Append("log", Filled(64, 8)).has_value());
  EXPECT_EQ(crash_.Append("absent", Filled(1, 8)), std::nullopt);
  const CrashDisk::Moment& moment = crash_.moments().back();
  EXPECT_EQ(moment.appends, 0);
  std::vector<std::size_t> lengths;
  for (const MemDisk::Image& image : CrashDisk::CrashStates(moment)) {
    lengths.push_back(BytesIn(image, "log")->size());
  }
  // With 64 bytes added, the partial cuts keep 1, 36 and 63 of them; the full length, 10 + 64 =
  // 74, comes twice, as 110 does in the first test.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{10, 74, 11, 46, 73, 74}));
}

}  // namespace
}  // namespace logsnip
