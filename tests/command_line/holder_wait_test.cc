// SPDX-License-Identifier: MIT
#include "command_line/holder_wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>

#include "errors/program_error.h"
#include "support/fake_processes.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A fixture around one open handle to "callers": the tests change what the fake processes report
// about that file and check whom the wait names.
class HolderWaitTest : public ::testing::Test {
 protected:
  HolderWaitTest() {
    disk_.AddFile("callers", "records");
    FileHandle folder = -1;
    EXPECT_EQ(disk_.OpenFolder(".", &folder), ErrorNumber::kNone);
    // The folder handle is needed just for this open and is closed below; handle_ stays open, as
    // it tells the wait which file is meant.
    EXPECT_EQ(disk_.OpenInFolder(folder, "callers", OpenIntent::kRead, &handle_),
              ErrorNumber::kNone);
    EXPECT_TRUE(disk_.Close(folder).ok());
  }

  // Runs the wait with a check that reports no stop, so a failure coming back fails the test here.
  // An empty result means the wait ended with no holder left.
  std::optional<FileHolder> Wait(milliseconds wait) {
    std::optional<FileHolder> holder;
    EXPECT_FALSE(WaitUntilNoHolder(
        processes_, handle_, wait, [] { return JobFailure{}; }, &holder));
    return holder;
  }

  MemDisk disk_;
  // Built from disk_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  FakeProcesses processes_{disk_};
  FileHandle handle_ = -1;
};

TEST_F(HolderWaitTest, AFileThatNoProcessHoldsEndsTheWaitAtTheFirstLook) {
  EXPECT_EQ(Wait(milliseconds(10000)), std::nullopt);
  EXPECT_EQ(processes_.scans(), 1);
}

TEST_F(HolderWaitTest, AHolderThatStaysIsNamedOnceTheWaitIsOver) {
  // 4343 is given first, yet 4242 is expected: being first in this list does not decide who is
  // named.
  ASSERT_TRUE(processes_.SetHolders("callers", {{4343, "logger"}, {4242, "logger"}}));
  EXPECT_EQ(Wait(milliseconds(0)), (FileHolder{4242, "logger", true}));
  // A holder that closes the file ends the wait at the next look.
  processes_.BeforeScan(3, [&] { processes_.SetHolders("callers", {}); });
  EXPECT_EQ(Wait(milliseconds(10000)), std::nullopt);
}

TEST_F(HolderWaitTest, AProcessWhoseFilesCannotBeSeenIsAHolder) {
  processes_.SetUnexaminable(FileHolder{77, "daemon"});
  // The last field is false for a process whose files could not be looked into, true for one seen
  // holding the file.
  EXPECT_EQ(Wait(milliseconds(0)), (FileHolder{77, "daemon", false}));
  // A holder that is seen is named before one that is not.
  ASSERT_TRUE(processes_.SetHolders("callers", {{4242, "logger"}}));
  EXPECT_EQ(Wait(milliseconds(0)), (FileHolder{4242, "logger", true}));
}

TEST_F(HolderWaitTest, AScanThatNeverFinishesEndsTheWaitWithinItsTime) {
  processes_.SetIncomplete(true);
  // Number 0 with an empty name means that no process is known. The scans were incomplete, so the
  // answer must not be nullopt, which would say the file is free.
  EXPECT_EQ(Wait(milliseconds(200)), (FileHolder{0, "", false}));
  // The looks after the first were given no more than the wait.
  EXPECT_GT(processes_.scans(), 1);
  EXPECT_LE(processes_.last_deadline(), steady_clock::now());
  // What an earlier look found is named when the last one found nothing.
  ASSERT_TRUE(processes_.SetHolders("callers", {{4242, "logger"}}));
  // The scans are still incomplete, so an emptied list does not prove the file free and 4242 from
  // the earlier look remains the answer.
  processes_.BeforeScan(2, [&] { processes_.SetHolders("callers", {}); });
  EXPECT_EQ(Wait(milliseconds(100)), (FileHolder{4242, "logger", true}));
}

TEST_F(HolderWaitTest, TheFirstLookOfAWaitOfNothingIsGivenTimeAndTheLaterOnesTheWaitsEnd) {
  const auto before = steady_clock::now();
  EXPECT_EQ(Wait(milliseconds(0)), std::nullopt);
  // The clock was read before the call, so even a wait of 0 ms must have given its look at least
  // kShortestLook.
  EXPECT_GE(processes_.last_deadline(), before + kShortestLook);
}

TEST_F(HolderWaitTest, AStopRequestEndsTheWaitAndTheScanAtOnce) {
  ASSERT_TRUE(processes_.SetHolders("callers", {{4242, "logger"}}));
  // Asked while the first look runs: it is the only one.
  std::optional<FileHolder> holder;
  JobFailure stop = WaitUntilNoHolder(
      processes_, handle_, milliseconds(60000), [] { return StopBySignal(SIGTERM); }, &holder);
  EXPECT_TRUE(stop.stopped());
  EXPECT_EQ(stop.signal_number, SIGTERM);
  EXPECT_EQ(processes_.scans(), 1);
  // Asked between looks.
  int checks = 0;
  // The stop is returned at the third check and not at later ones, so a count of 3 also shows that
  // nothing was asked after the stop.
  stop = WaitUntilNoHolder(
      processes_, handle_, milliseconds(60000),
      [&] { return ++checks == 3 ? StopBySignal(SIGHUP) : JobFailure{}; }, &holder);
  EXPECT_EQ(stop.signal_number, SIGHUP);
  EXPECT_EQ(checks, 3);
}

TEST_F(HolderWaitTest, TheScansErrorComesBackAsAFailureWithTheSystemsReason) {
  // The errno and the path "/proc" must come through unchanged, and stopped() must be false so
  // that a caller can tell an error from a signal.
  processes_.FailScan(1, {ErrorNumber::kDiskNotReady, ENOENT, "/proc"});
  std::optional<FileHolder> holder;
  const JobFailure failure = WaitUntilNoHolder(
      processes_, handle_, milliseconds(0), [] { return JobFailure{}; }, &holder);
  EXPECT_EQ(failure.number, ErrorNumber::kDiskNotReady);
  EXPECT_EQ(failure.action, JobAction::kExamine);
  EXPECT_EQ(failure.system_error, ENOENT);
  EXPECT_EQ(failure.path, "/proc");
  EXPECT_FALSE(failure.stopped());
}

}  // namespace
}  // namespace logsnip
