// SPDX-License-Identifier: MIT
// A signal in the middle of the command-line form: the program is stopped
// by a system-call tracer at an exact call (the read of the CALLERS file,
// the write of the saved file, the write of callers.new, both still
// without a name), a SIGTERM is sent while it stands there, and it runs on
// untraced. It must end by that signal, leaving no file but the CALLERS
// file.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/callers_log.h"
#include "support/child_process.h"
#include "support/exit_status.h"
#include "syscall_tracer.h"
#include "temp_dir.h"
#include "traced_run.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Bytes;
using logsnip::testing::Call;
using logsnip::testing::Join;

enum class Stop { kReadingCallers, kWritingSaved, kWritingNewCallers };

std::string StopName(Stop stop) {
  switch (stop) {
    case Stop::kReadingCallers: return "ReadingCallers";
    case Stop::kWritingSaved: return "WritingSaved";
    case Stop::kWritingNewCallers: return "WritingNewCallers";
  }
  return "?";
}

class CommandLineSignalTest : public ::testing::TestWithParam<Stop> {
 protected:
  void SetUp() override {
    if (std::optional<std::string> why = TracingRefused()) GTEST_SKIP() << *why;
  }
};

TEST_P(CommandLineSignalTest, SigtermLeavesNothingButTheCallersFile) {
  TempDir dir;
  std::vector<std::string> log;
  for (int i = 1; i <= 3000; ++i) log.push_back(Call(i <= 1000 ? "12-01-87" : "12-02-87"));
  const Bytes callers = Join(log);
  dir.WriteFile("callers", std::string(callers.begin(), callers.end()));

  TracedRun run = StartTraced(dir, {"--date", "12-01-87", "--saved", "saved.log"});
  const pid_t pid = run.pid;
  std::unique_ptr<SyscallTracer>& tracer = run.tracer;
  // The saved file is written first, then callers.new.
  const int write = GetParam() == Stop::kWritingNewCallers ? 2 : 1;
  int writes = 0;
  bool stopped = false;
  switch (GetParam()) {
    case Stop::kReadingCallers:
      stopped = tracer->RunUntil(
          [&](const SystemCall& c) { return ReadsFrom(pid, c, dir.PathOf("callers")); },
          "the read of the CALLERS file");
      break;
    case Stop::kWritingSaved:
    case Stop::kWritingNewCallers:
      stopped = tracer->RunUntil(
          [&](const SystemCall& c) {
            return WritesToUnnamedIn(pid, c, dir.Path()) && ++writes == write;
          },
          "the write of an output without a name");
      break;
  }
  EXPECT_TRUE(stopped);
  kill(pid, SIGTERM);
  tracer->Detach();
  const std::optional<ExitStatus> status =
      ReapBefore(pid, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, ExitStatus::Killed(SIGTERM));
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
  EXPECT_EQ(dir.ReadFile("callers"), std::string(callers.begin(), callers.end()));
}

INSTANTIATE_TEST_SUITE_P(Points, CommandLineSignalTest,
                         ::testing::Values(Stop::kReadingCallers, Stop::kWritingSaved,
                                           Stop::kWritingNewCallers),
                         [](const auto& param_info) { return StopName(param_info.param); });

}  // namespace
}  // namespace logsnip::e2e
