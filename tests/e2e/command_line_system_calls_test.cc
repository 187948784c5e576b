// SPDX-License-Identifier: MIT
// What a command-line split asks of the system, watched call by call by a
// system-call tracer: the CALLERS file read in one read, each output
// written in one write while it has no name, and no file opened but the
// program's libraries, the job's folder and its files: no locale tables
// for a saved name in ASCII, no terminal description, no terminal.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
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

// The file that descriptor `fd` of process `pid` is open on.
std::string OpenPath(pid_t pid, std::uint64_t fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd),
                                       error)
      .string();
}

// Whether the program may open `path` for a split in `folder`: the
// folder and its files, a shared library or the loader's cache, or what
// the system tells of the process itself (a sanitizer's runtime reads it).
bool MayOpen(const std::string& path, const std::filesystem::path& folder) {
  const bool library = (path.starts_with("/lib") || path.starts_with("/usr/lib")) &&
                       path.find(".so") != std::string::npos;
  return path.starts_with(folder.string()) || library || path == "/etc/ld.so.cache" ||
         path.starts_with("/proc/");
}

TEST(CommandLineSystemCallsTest, ASplitReadsTheLogOnceWritesEachOutputOnceAndOpensNothingElse) {
  if (std::optional<std::string> why = TracingRefused()) GTEST_SKIP() << *why;
  TempDir dir;
  std::vector<std::string> log;
  for (int i = 1; i <= 3001; ++i) log.push_back(Call(i <= 1000 ? "12-01-87" : "12-02-87"));
  const Bytes callers = Join(log);
  dir.WriteFile("callers", std::string(callers.begin(), callers.end()));
  const std::filesystem::path folder = std::filesystem::canonical(dir.Path());

  // The locale is one the system has, and the terminal type one with a
  // description.
  TracedRun run = StartTraced(dir, {"--date", "12-01-87", "--saved", "saved.log"},
                              {{"LC_ALL", "C.UTF-8"}, {"TERM", "xterm-256color"}});
  const pid_t pid = run.pid;
  std::unique_ptr<SyscallTracer>& tracer = run.tracer;

  int callers_reads = 0;
  std::map<std::uint64_t, int> writes;  // of each output, by descriptor
  std::vector<std::string> opened;
  // Up to the report on standard output, which follows all the file work.
  const bool reported = tracer->RunUntil(
      [&](const SystemCall& c) {
        if ((c.number == SYS_openat || c.number == SYS_open) && c.result >= 0) {
          opened.push_back(OpenPath(pid, static_cast<std::uint64_t>(c.result)));
        }
        if (ReadsFrom(pid, c, folder / "callers")) ++callers_reads;
        if (WritesToUnnamedIn(pid, c, folder)) ++writes[c.arguments[0]];
        return c.number == SYS_write && c.arguments[0] == STDOUT_FILENO;
      },
      "the report on standard output");
  tracer->Detach();
  const std::optional<ExitStatus> status =
      ReapBefore(pid, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  ASSERT_TRUE(reported);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, ExitStatus::Exited(0));

  EXPECT_EQ(callers_reads, 1);
  EXPECT_EQ(writes.size(), 2u) << "outputs written";
  for (const auto& [fd, count] : writes) EXPECT_EQ(count, 1) << "writes of descriptor " << fd;
  for (const std::string& path : opened) EXPECT_TRUE(MayOpen(path, folder)) << "opened " << path;
  EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"callers", "callers.new", "saved.log"}));
}

}  // namespace
}  // namespace logsnip::e2e
