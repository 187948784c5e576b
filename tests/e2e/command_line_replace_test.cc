// SPDX-License-Identifier: MIT
// --replace with a live log: a second process appends call records to
// callers the way a logger does (open, append one record, close) before,
// while and after logsnip splits the log and replaces callers. Afterwards
// every appended record is in the saved file or in callers, exactly once,
// and the records of the log before the split are where the split puts
// them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "redirected_run.h"
#include "support/callers_log.h"
#include "temp_dir.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Bytes;
using logsnip::testing::Call;
using logsnip::testing::Join;

constexpr int kLogRecords = 20000;
constexpr int kAppended = 3000;
// The logger appends in bursts with a pause between them, as calls come.
// logsnip catches up in rounds until a look finds callers unchanged, and a
// round rereads the log (a fraction of a millisecond here, more under load
// or a sanitizer): a steady stream faster than a round would outrun it and
// be refused, rightly, as a log that kept growing. The pause is many
// rounds long, so that a quiet look comes while the logger still runs.
constexpr int kBurst = 10;
constexpr useconds_t kBetweenRecordsUs = 100;
constexpr useconds_t kBetweenBurstsUs = 5000;

std::string AppendedRecord(int n) {
  return Call("12-02-87", "LATE CALLER " + std::to_string(n));
}

// How often each 64-byte record occurs in `bytes`.
std::map<std::string, int> RecordCounts(const std::string& bytes) {
  std::map<std::string, int> counts;
  for (std::size_t at = 0; at + 64 <= bytes.size(); at += 64) ++counts[bytes.substr(at, 64)];
  return counts;
}

TEST(CommandLineReplaceTest, RecordsAppendedWhileItRunsEndInSavedOrCallersOnce) {
  TempDir dir;
  std::vector<std::string> log;
  for (int i = 1; i <= kLogRecords; ++i) {
    log.push_back(
        Call(i <= kLogRecords / 2 ? "12-01-87" : "12-02-87", "CALLER " + std::to_string(i)));
  }
  const Bytes bytes = Join(log);
  dir.WriteFile("callers", std::string(bytes.begin(), bytes.end()));
  const std::string callers_path = dir.PathOf("callers").string();

  const pid_t appender = fork();
  ASSERT_GE(appender, 0);
  if (appender == 0) {
    for (int n = 1; n <= kAppended; ++n) {
      const std::string record = AppendedRecord(n);
      const int fd = open(callers_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd < 0 || write(fd, record.data(), record.size()) != 64) _exit(1);
      close(fd);
      usleep(n % kBurst == 0 ? kBetweenBurstsUs : kBetweenRecordsUs);
    }
    _exit(0);
  }
  // Once the logger is under way, the split.
  while (std::filesystem::file_size(callers_path) < bytes.size() + 10 * 64) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  RedirectedRunOptions options;
  options.arguments = {"--date", "12-01-87", "--saved", "saved.log", "--replace"};
  options.working_directory = dir.Path();
  const RedirectedRunResult result = RunRedirected(options);
  int status = 0;
  ASSERT_EQ(waitpid(appender, &status, 0), appender);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the logger failed";

  ASSERT_EQ(result.status, ExitStatus::Exited(0)) << result.error;
  EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"callers", "saved.log"}));
  const std::string saved = dir.ReadFile("saved.log");
  const std::string callers = dir.ReadFile("callers");
  const Bytes first_half = Join({log.begin(), log.begin() + kLogRecords / 2});
  EXPECT_EQ(saved, std::string(first_half.begin(), first_half.end()));
  std::map<std::string, int> counts = RecordCounts(saved);
  for (const auto& [record, count] : RecordCounts(callers)) counts[record] += count;
  int missing = 0;
  int repeated = 0;
  for (int n = 1; n <= kAppended; ++n) {
    const int count = counts[AppendedRecord(n)];
    if (count == 0) ++missing;
    if (count > 1) ++repeated;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(repeated, 0);
  for (int i = kLogRecords / 2; i < kLogRecords; ++i) {
    ASSERT_EQ(counts[log[static_cast<std::size_t>(i)]], 1) << "record " << i + 1;
  }
}

}  // namespace
}  // namespace logsnip::e2e
