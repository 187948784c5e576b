// SPDX-License-Identifier: MIT
// Durable outputs: before a split reports its end, the program syncs the
// saved file and "callers.new" and then the folder that holds them, and
// writes nothing to either afterwards. A tracer follows every system call
// of the run from the Enter that accepts the name to the folder's sync.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "syscall_tracer.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Call;

class DurabilityTest : public RunTest {
 protected:
  void SetUp() override {
    if (std::optional<std::string> why = TracingRefused()) GTEST_SKIP() << *why;
  }
  void TearDown() override {
    tracer_.reset();
    RunTest::TearDown();
  }
  std::unique_ptr<SyscallTracer> tracer_;
};

TEST_F(DurabilityTest, SyncsEachOutputThenItsFolderBeforeTheEnd) {
  std::vector<std::string> log;
  for (int i = 1; i <= 40; ++i) log.push_back(Call(i <= 25 ? "12-01-87" : "12-02-87"));
  WriteLog(log);
  Start();
  ASSERT_TRUE(TypeNameWithoutEnter("12-01-87"));
  const pid_t pid = session().Pid();
  tracer_ = std::make_unique<SyscallTracer>(pid);
  session().Type(kEnterKey);

  const std::filesystem::path saved = dir_.PathOf("saved.log");
  const std::filesystem::path new_callers = dir_.PathOf("callers.new");
  const std::filesystem::path folder = dir_.PathOf(".");
  // The three syncs in this order, and no write to an output after its sync.
  bool saved_synced = false;
  bool new_synced = false;
  bool late_write = false;
  ASSERT_TRUE(tracer_->RunUntil(
      [&](const SystemCall& c) {
        if ((saved_synced && WritesTo(pid, c, saved)) ||
            (new_synced && WritesTo(pid, c, new_callers))) {
          late_write = true;
        }
        saved_synced = saved_synced || SyncsFile(pid, c, saved);
        new_synced = new_synced || SyncsFile(pid, c, new_callers);
        return saved_synced && new_synced && SyncsFile(pid, c, folder);
      },
      "the sync of both outputs and then of their folder"));
  tracer_->Detach();
  EXPECT_FALSE(late_write);
  ExpectCleanExit();
  ExpectSplitScreen(25, 25, 15);
  EXPECT_EQ(FileBytes("saved.log"), logsnip::testing::OutputFile({log.begin(), log.begin() + 25}));
  EXPECT_EQ(FileBytes("callers.new"), logsnip::testing::OutputFile({log.begin() + 25, log.end()}));
}

}  // namespace
}  // namespace logsnip::e2e
