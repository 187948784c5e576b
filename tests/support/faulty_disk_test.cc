// SPDX-License-Identifier: MIT
// The faults of the faulty disk that the replace's tests rely on: short
// writes of every kind, and refusals of the exchange, the lock and the
// lease.
#include "support/faulty_disk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/mem_disk.h"

namespace logsnip {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks, over an in-memory disk, that a short write stores just its leading bytes and that
// refused or failed calls report what was chosen for them. The tests make their calls through the
// faulty disk and then look at the inner disk directly to see what really reached it. The inner
// disk is declared before the wrapper that refers to it, so it is built first and destroyed last,
// and the folder handle is closed before either goes.
class FaultyDiskTest : public ::testing::Test {
 protected:
  FaultyDiskTest() {
    inner_.AddFile("log", Bytes{1, 2});
    EXPECT_EQ(faulty_.OpenFolder(".", &folder_), ErrorNumber::kNone);
  }
  ~FaultyDiskTest() override { static_cast<void>(faulty_.Close(folder_)); }

  MemDisk inner_;
  FaultyDisk faulty_{inner_};
  FileHandle folder_ = -1;
};

TEST_F(FaultyDiskTest, AShortWriteStoresItsFirstBytesThenFails) {
  const Bytes ten = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  struct Case {
    const char* what;
    DiskCall call;
  };
  for (const Case& c : {Case{"write", DiskCall::kWrite}, Case{"append", DiskCall::kAppend}}) {
    SCOPED_TRACE(c.what);
    inner_.AddFile("out", Bytes{});
    FileHandle out = -1;
    ASSERT_EQ(faulty_.OpenInFolder(folder_, "out", OpenIntent::kAppendNotFollowing, &out),
              ErrorNumber::kNone);
    // The write case swaps the append handle for one from a fresh creation, removing the old file
    // first so that the name is free.
    if (c.call == DiskCall::kWrite) {
      static_cast<void>(faulty_.Close(out));
      ASSERT_EQ(faulty_.RemoveFromFolder(folder_, "out"), ErrorNumber::kNone);
      ASSERT_EQ(faulty_.CreateInFolder(folder_, "out", NewFileAccess::kOwnerOnly, &out),
                ErrorNumber::kNone);
    }
    // One past the count so far picks the very next call, whatever the setup made; of the ten
    // bytes, 3 are to be stored: 10, 11 and 12.
    faulty_.FailPartWay(c.call, faulty_.CallCount(c.call) + 1, 3, ErrorNumber::kDiskFull);
    SystemFailure result;
    if (c.call == DiskCall::kWrite) {
      result = faulty_.WriteAt(out, 0, ten);
    } else {
      result = faulty_.Append(out, ten);
    }
    EXPECT_EQ(result, ErrorNumber::kDiskFull);
    EXPECT_EQ(inner_.FileBytes("out"), Bytes({10, 11, 12}));
    static_cast<void>(faulty_.Close(out));
    inner_.RemoveFile("out");
  }
}

TEST_F(FaultyDiskTest, TheExchangeTheLockAndTheLeaseCanBeRefusedOrFail) {
  inner_.AddFile("new", Bytes{7});
  FileHandle log = -1;
  ASSERT_EQ(faulty_.OpenInFolder(folder_, "log", OpenIntent::kRead, &log), ErrorNumber::kNone);
  using Refusal = FaultyDisk::Refusal;
  // Each kind has its own count, so these numbers follow the order of the calls below: the second
  // lock and the third lease request match no fault and are forwarded.
  faulty_.RefuseAt(DiskCall::kExchangeInFolder, 1, Refusal::kUnsupported);
  faulty_.FailAt(DiskCall::kExchangeInFolder, 2, ErrorNumber::kDiskMediaError);
  faulty_.RefuseAt(DiskCall::kLockFolder, 1, Refusal::kHeldElsewhere);
  faulty_.RefuseAt(DiskCall::kTakeWriteLease, 1, Refusal::kUnsupported);
  faulty_.RefuseAt(DiskCall::kTakeWriteLease, 2, Refusal::kHeldElsewhere);
  faulty_.RefuseAt(DiskCall::kReleaseLease, 1, Refusal::kHeldElsewhere);

  // The flags start at the opposite of the first expected answer, so a call that left them unset
  // would show.
  bool supported = true;
  EXPECT_EQ(faulty_.ExchangeInFolder(folder_, "new", "log", &supported), ErrorNumber::kNone);
  EXPECT_FALSE(supported);
  EXPECT_EQ(faulty_.ExchangeInFolder(folder_, "new", "log", &supported),
            ErrorNumber::kDiskMediaError);
  EXPECT_EQ(inner_.FileBytes("log"), Bytes({1, 2})) << "neither exchange was made";
  bool locked = true;
  EXPECT_EQ(faulty_.LockFolder(folder_, &locked), ErrorNumber::kNone);
  EXPECT_FALSE(locked);
  EXPECT_EQ(faulty_.LockFolder(folder_, &locked), ErrorNumber::kNone);
  EXPECT_TRUE(locked) << "the second is forwarded";
  bool taken = true;
  EXPECT_EQ(faulty_.TakeWriteLease(log, &taken, &supported), ErrorNumber::kNone);
  EXPECT_FALSE(taken);
  EXPECT_FALSE(supported);
  EXPECT_EQ(faulty_.TakeWriteLease(log, &taken, &supported), ErrorNumber::kNone);
  EXPECT_FALSE(taken);
  // This flag alone tells the two refusals apart; the first one left it false.
  EXPECT_TRUE(supported);
  EXPECT_FALSE(inner_.IsLeased("log"));
  EXPECT_EQ(faulty_.TakeWriteLease(log, &taken, &supported), ErrorNumber::kNone);
  EXPECT_TRUE(taken);
  bool broken = false;
  EXPECT_EQ(faulty_.ReleaseLease(log, &broken), ErrorNumber::kNone);
  EXPECT_TRUE(broken);
  EXPECT_FALSE(inner_.IsLeased("log")) << "let go underneath all the same";
  static_cast<void>(faulty_.Close(log));
}

}  // namespace
}  // namespace logsnip
