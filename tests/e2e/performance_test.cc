// SPDX-License-Identifier: MIT
// A long split still answers the keyboard at once: the key polls cost no
// system call while no key comes, yet a Ctrl-C is seen at the first poll
// after it arrives.

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "syscall_tracer.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Activity;
using logsnip::testing::Call;
using logsnip::testing::OutputFile;

class PerformanceTest : public RunTest {};

TEST_F(PerformanceTest, ACtrlCTypedDuringALongSplitStopsItAtTheNextRecord) {
  // 32767 records of one day: the search stops at the last one and the
  // first copy writes every record, one block write each.
  constexpr int kRecords = 32767;
  constexpr int kHeldAt = 1000;
  std::vector<std::string> log;
  for (int i = 0; i < kRecords; ++i) {
    log.push_back(i % 2 == 0 ? Call("12-01-87", "CALLER " + std::to_string(i)) : Activity(i % 9));
  }
  WriteLog(log);
  const std::uintmax_t whole_copy = OutputFile(log).size();
  if (std::optional<std::string> why = TracingRefused()) GTEST_SKIP() << *why;
  Start();
  ASSERT_TRUE(TypeNameWithoutEnter("12-01-87"));

  // Hold the program still in the middle of the first copy, type Ctrl-C,
  // and let it go on: it must stop at its next key poll, so that at most
  // one more record is written. The tracer, attached before the Enter,
  // stops it at a known record however fast or slow the machine is.
  const pid_t pid = session().Pid();
  const std::filesystem::path saved_path = dir_.PathOf("saved.log");
  SyscallTracer tracer(pid);
  session().Type(kEnterKey);
  int writes = 0;
  ASSERT_TRUE(tracer.RunUntil(
      [&](const SystemCall& c) { return WritesTo(pid, c, saved_path) && ++writes == kHeldAt; },
      "the record written to the saved file at which the copy is held"));
  const std::uintmax_t written_when_held = std::filesystem::file_size(saved_path);
  ASSERT_LT(written_when_held, whole_copy);
  session().Type(kCtrlCKey);
  // The pseudo-terminal hands typed bytes on asynchronously, and the SIGIO
  // may come a moment after the byte: let go only once both are there.
  ASSERT_TRUE(
      session().WaitFor([&] { return session().InputWaiting() > 0 && SignalPending(pid, SIGIO); },
                        "Ctrl-C in the program's input and its SIGIO pending"));
  tracer.Detach();
  ExpectCleanExit();

  const Bytes saved = FileBytes("saved.log");
  EXPECT_LE(saved.size(), written_when_held + 128);
  // The record read at the poll that took Ctrl-C is not written; its
  // output record number stays on the screen.
  std::size_t written = saved.size() / 64;
  if (written > 0 && std::all_of(saved.end() - 64, saved.end(), [](auto b) { return b == 0; })) {
    --written;
  }
  EXPECT_EQ(saved, OutputFile(std::vector<std::string>(
                       log.begin(), log.begin() + static_cast<std::ptrdiff_t>(written))));
  EXPECT_EQ(session().RowTrimmed(12), ProgressRow(kSavedHeading, static_cast<int>(written) + 1));
  EXPECT_TRUE(RowsBlank(13, 25)) << session().ScreenDump();
  EXPECT_EQ(FileBytes("callers.new"), Bytes{});
}

}  // namespace
}  // namespace logsnip::e2e
