// SPDX-License-Identifier: MIT
// --replace as cron runs it, beside what else works in the log's folder:
// a second run started while the first holds the folder, the folder's
// owner rotating callers while a logger writes on, and a run that the
// file size limit or a full file system stops while a logger appends. The
// built program on the real file system; as root on a folder of user
// nobody, whose logger writes callers, where the test runs as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logger_process.h"
#include "redirected_run.h"
#include "support/callers_log.h"
#include "support/child_process.h"
#include "support/exit_status.h"
#include "syscall_tracer.h"
#include "temp_dir.h"
#include "traced_run.h"

namespace logsnip::e2e {
namespace {

using logsnip::testing::Call;
using logsnip::testing::Join;
using logsnip::testing::OutputFile;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

using Records = std::vector<std::string>;

std::string Text(const logsnip::testing::Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// `count` calls of `date`, named "`who` N".
Records Calls(const std::string& date, const std::string& who, int count) {
  Records calls;
  for (int i = 1; i <= count; ++i) calls.push_back(Call(date, who + " " + std::to_string(i)));
  return calls;
}

Records Concatenated(Records a, const Records& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The records of `bytes` that are no filler (64 blanks or 64 zero bytes).
Records RecordsBesideFillers(const std::string& bytes) {
  Records records;
  for (std::size_t at = 0; at + 64 <= bytes.size(); at += 64) {
    std::string record = bytes.substr(at, 64);
    if (record != std::string(64, ' ') && record != std::string(64, '\0')) {
      records.push_back(std::move(record));
    }
  }
  return records;
}

std::vector<std::string> Replacing(const std::string& date, const std::string& saved) {
  return {"--date", date, "--saved", saved, "--replace"};
}

RedirectedRunResult RunIn(const TempDir& dir, std::vector<std::string> arguments,
                          std::optional<rlim_t> file_size_limit = std::nullopt) {
  RedirectedRunOptions options;
  options.arguments = std::move(arguments);
  options.working_directory = dir.Path();
  options.file_size_limit = file_size_limit;
  options.timeout = std::chrono::seconds(30);
  return RunRedirected(options);
}

std::optional<ExitStatus> Reap(pid_t pid) {
  return ReapBefore(pid, std::chrono::steady_clock::now() + std::chrono::seconds(30));
}

// The names of the files that a replace makes for itself: its journal,
// its new logs and its temporary files.
std::vector<std::string> NamesOfTheJob(const TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : dir.FileNames()) {
    if (name.starts_with(".logsnip-")) names.push_back(name);
  }
  return names;
}

// Where the test runs as root, the folder and callers become user
// nobody's, whose logger writes them; the user the logger runs as.
std::optional<std::pair<uid_t, gid_t>> GiveToNobody(const TempDir& dir) {
  if (geteuid() != 0) return std::nullopt;
  EXPECT_EQ(chown(dir.Path().c_str(), kNobody, kNogroup), 0);
  EXPECT_EQ(chown(dir.PathOf("callers").c_str(), kNobody, kNogroup), 0);
  EXPECT_EQ(chmod(dir.PathOf("callers").c_str(), 0644), 0);
  return std::pair{kNobody, kNogroup};
}

class TracedContentionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::optional<std::string> why = TracingRefused()) GTEST_SKIP() << *why;
  }
};

// ---------------------------------------------------------------------------
// Two runs started together.

// Whether `call` took the folder's lock.
bool TakesTheLock(const SystemCall& call) {
  return call.number == SYS_flock && call.result == 0 && (call.arguments[1] & LOCK_EX) != 0;
}

TEST_F(TracedContentionTest, ASecondRunWaitsForTheFirstOrWithWaitZeroRefusesAndChangesNothing) {
  TempDir dir;
  const Records first_day = Calls("12-01-87", "FIRST DAY", 15);
  const Records second_day = Calls("12-02-87", "SECOND DAY", 15);
  const Records third_day = Calls("12-03-87", "THIRD DAY", 10);
  const std::string log = Text(Join(Concatenated(Concatenated(first_day, second_day), third_day)));
  dir.WriteFile("callers", log);
  GiveToNobody(dir);

  // The first run holds the folder's lock and stands still there.
  TracedRun first = StartTraced(dir, Replacing("12-01-87", "first.log"));
  ASSERT_TRUE(first.tracer->RunUntil(TakesTheLock, "the lock of the folder"));

  std::vector<std::string> refused_arguments = Replacing("12-02-87", "second.log");
  refused_arguments.insert(refused_arguments.end(), {"--wait", "0"});
  const RedirectedRunResult refused = RunIn(dir, refused_arguments);
  EXPECT_EQ(refused.status, ExitStatus::Exited(7));
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.error,
            "logsnip: .: another run of logsnip is working in this folder (waited 0 seconds, as "
            "--wait allows); try again once it has ended\n");
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
  EXPECT_EQ(dir.ReadFile("callers"), log);

  // A second run that may wait does, and changes nothing meanwhile.
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  LaunchSpec launch;
  launch.arguments = Replacing("12-02-87", "second.log");
  launch.arguments.insert(launch.arguments.end(), {"--wait", "30"});
  launch.working_directory = dir.Path();
  const pid_t second = LaunchChild(launch, {null_fd, null_fd, null_fd});
  close(null_fd);
  ASSERT_TRUE(WaitsInCall(second, SYS_clock_nanosleep) || WaitsInCall(second, SYS_nanosleep))
      << "the second run does not wait for the lock";
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
  EXPECT_EQ(dir.ReadFile("callers"), log);

  // Then the first does its job, and the second its own on what the
  // first left.
  first.tracer->Detach();
  EXPECT_EQ(Reap(first.pid), ExitStatus::Exited(0));
  EXPECT_EQ(Reap(second), ExitStatus::Exited(0));
  EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"callers", "first.log", "second.log"}));
  EXPECT_EQ(dir.ReadFile("first.log"), Text(OutputFile(first_day)));
  EXPECT_EQ(dir.ReadFile("second.log"), Text(OutputFile(second_day)));
  EXPECT_EQ(RecordsBesideFillers(dir.ReadFile("callers")), third_day);
}

// ---------------------------------------------------------------------------
// The folder's owner rotates callers just before the exchange.

TEST_F(TracedContentionTest, ACallersRotatedJustBeforeTheExchangeIsLeftWithTheLoggersRecords) {
  TempDir dir;
  TempDir errors;
  const Records first_day = Calls("12-01-87", "CALLER", 25);
  const Records second_day = Calls("12-02-87", "CALLER", 15);
  const std::string log = Text(Join(Concatenated(first_day, second_day)));
  dir.WriteFile("callers", log);
  const std::optional<std::pair<uid_t, gid_t>> logger_user = GiveToNobody(dir);

  // The run is held at the sync of its journal's first round, the last
  // thing it does before the exchange.
  TracedRun run = StartTraced(dir, Replacing("12-01-87", "saved.log"), {}, errors.PathOf("stderr"));
  ASSERT_TRUE(run.tracer->RunUntil(
      [&](const SystemCall& c) {
        return SyncsTheFileOf(run.pid, c, dir.PathOf(".logsnip-journal"));
      },
      "the sync of the journal's first round"));
  std::filesystem::rename(dir.PathOf("callers"), dir.PathOf("callers.rotated"));
  const Records logged = Calls("12-03-87", "AFTER THE ROTATION", 20);
  {
    LoggerProcess logger(dir.PathOf("callers"), logged, std::chrono::microseconds(0), true,
                         logger_user);
    ASSERT_EQ(logger.Synced(), logged);
  }
  run.tracer->Detach();
  EXPECT_EQ(Reap(run.pid), ExitStatus::Exited(5));

  EXPECT_EQ(dir.ReadFile("callers"), Text(Join(logged)));
  EXPECT_EQ(dir.ReadFile("callers.rotated"), log);
  EXPECT_EQ(dir.ReadFile("saved.log"), Text(OutputFile(first_day)));
  EXPECT_EQ(dir.ReadFile("callers.new"), Text(OutputFile(second_day)));
  EXPECT_EQ(dir.FileNames(),
            (std::vector<std::string>{"callers", "callers.new", "callers.rotated", "saved.log"}));
  const std::string error = errors.ReadFile("stderr");
  EXPECT_NE(error.find("callers"), std::string::npos) << error;
  EXPECT_NE(error.find("callers.new"), std::string::npos) << error;
  EXPECT_NE(error.find("another file took its name while logsnip ran"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------
// A replace stopped by a lack of room while a logger appends.

// The log of these runs: 100 calls of 12-01-87 (6400 bytes), then 200 of
// 12-02-87 (12800 bytes), so that the new log is the larger output.
constexpr int kSavedCalls = 100;
Records RoomLog() {
  return Concatenated(Calls("12-01-87", "CALLER", kSavedCalls), Calls("12-02-87", "CALLER", 200));
}

// Runs the replace of RoomLog in `dir` under `file_size_limit` (none where
// unset) while a logger appends 60 calls, then, with room again and the
// logger done, once more: whatever the first run gave, callers is whole
// records, none of them twice, and after the second every synced record
// of the logger is in callers once, after the log's own, and nothing of
// the job is left. `make_room` is called between the two runs.
void ReplaceWhileALoggerAppends(const TempDir& dir, std::optional<rlim_t> file_size_limit,
                                const std::function<void()>& make_room) {
  const Records log = RoomLog();
  const Records logged = Calls("12-02-87", "LOGGED", 60);
  Records synced;
  std::string first_run;
  {
    LoggerProcess logger(dir.PathOf("callers"), logged, std::chrono::microseconds(2000));
    const RedirectedRunResult first =
        RunIn(dir, Replacing("12-01-87", "saved.log"), file_size_limit);
    first_run = "the first run gave " + ::testing::PrintToString(first.status) + ": " + first.error;
    SCOPED_TRACE(first_run);
    EXPECT_TRUE(first.status == ExitStatus::Exited(0) || first.status == ExitStatus::Exited(5) ||
                first.status == ExitStatus::Exited(6));
    synced = logger.Synced();
    const std::string callers = dir.ReadFile("callers");
    EXPECT_EQ(callers.size() % 64, 0U);
    for (const auto& [record, count] : RecordCounts(callers)) {
      if (record != std::string(64, '\0') && record != std::string(64, ' ')) {
        EXPECT_EQ(count, 1) << record;
      }
    }
  }
  make_room();
  const RedirectedRunResult again = RunIn(dir, Replacing("12-01-87", "saved.log"));
  EXPECT_TRUE(again.status == ExitStatus::Exited(0) || again.status == ExitStatus::Exited(1))
      << ::testing::PrintToString(again.status) << again.error;
  SCOPED_TRACE(first_run);
  EXPECT_EQ(NamesOfTheJob(dir), std::vector<std::string>{}) << again.output << again.error;
  EXPECT_EQ(dir.ReadFile("saved.log"), Text(OutputFile({log.begin(), log.begin() + kSavedCalls})));
  const Records want = Concatenated({log.begin() + kSavedCalls, log.end()}, synced);
  EXPECT_EQ(RecordsBesideFillers(dir.ReadFile("callers")), want);
}

// Whether `call` swapped two names in one step (renameat2 with
// RENAME_EXCHANGE), as a replace puts each new callers in place.
bool Exchanges(const SystemCall& call) {
  constexpr std::uint64_t kRenameExchange = 2;
  return call.number == SYS_renameat2 && call.result == 0 &&
         (call.arguments[4] & kRenameExchange) != 0;
}

// The late records of a replace, which reached the old callers after the
// exchange, make the next callers longer than the limit allows: callers
// stays as the job made it, the records stay in the old callers, and the
// same command with room moves them.
TEST_F(TracedContentionTest, ALimitThatStopsTheLateRecordsLeavesThemForARunWithRoom) {
  TempDir dir;
  const Records log = RoomLog();
  const Records fresh(log.begin() + kSavedCalls, log.end());
  dir.WriteFile("callers", Text(Join(log)));
  const std::optional<std::pair<uid_t, gid_t>> logger_user = GiveToNobody(dir);
  constexpr rlim_t kLimit = 14000;  // the new log and the journal, not 40 more records
  TracedRun run = StartTraced(dir, Replacing("12-01-87", "saved.log"), {}, {}, kLimit);
  ASSERT_TRUE(run.tracer->RunUntil(Exchanges, "the exchange of the new callers with callers"));
  std::string old_name;
  for (const std::string& name : NamesOfTheJob(dir)) {
    if (name != ".logsnip-journal") old_name = name;
  }
  ASSERT_NE(old_name, "");
  const Records late = Calls("12-02-87", "LATE", 40);
  {
    // It opened the old callers just before the exchange: it waits in its
    // open until the run lets go of the file.
    LoggerProcess logger(dir.PathOf(old_name), late, std::chrono::microseconds(0), false,
                         logger_user);
    ASSERT_TRUE(WaitsInCall(logger.pid(), SYS_openat));
    run.tracer->Detach();
    EXPECT_EQ(Reap(run.pid), ExitStatus::Exited(6));
    ASSERT_EQ(logger.Synced(), late);
  }
  EXPECT_EQ(dir.ReadFile("callers"), Text(OutputFile(fresh)));
  EXPECT_EQ(RecordsBesideFillers(dir.ReadFile(old_name)), Concatenated(log, late));
  EXPECT_EQ(NamesOfTheJob(dir), (std::vector<std::string>{old_name, ".logsnip-journal"}));

  const RedirectedRunResult again = RunIn(dir, Replacing("12-01-87", "saved.log"));
  EXPECT_EQ(again.status, ExitStatus::Exited(0)) << again.error;
  EXPECT_EQ(again.output,
            "callers: the replace of an earlier run is finished: 40 late records added\n");
  EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"callers", "saved.log"}));
  EXPECT_EQ(dir.ReadFile("saved.log"), Text(OutputFile({log.begin(), log.begin() + kSavedCalls})));
  EXPECT_EQ(RecordsBesideFillers(dir.ReadFile("callers")), Concatenated(fresh, late));
}

struct LimitCase {
  const char* name;
  rlim_t bytes;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.name;
}

class FileSizeLimitTest : public ::testing::TestWithParam<LimitCase> {};

// The limit stops the run at the saved file, at the new log, at the
// journal or at a later round's new log.
TEST_P(FileSizeLimitTest, ALoggerAppendingMeanwhileLosesNoRecordAndARunWithRoomFinishes) {
  TempDir dir;
  dir.WriteFile("callers", Text(Join(RoomLog())));
  GiveToNobody(dir);
  ReplaceWhileALoggerAppends(dir, GetParam().bytes, [] {});
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimitTest,
                         ::testing::Values(LimitCase{"BelowTheSavedFile", 4096},
                                           LimitCase{"BelowTheNewLog", 9000},
                                           LimitCase{"JustAboveTheNewLog", 13000},
                                           LimitCase{"AboveTheNewLogWithSomeLateRecords", 15000}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A file system of 1 MiB, filled but for `free` bytes by a file of its
// own, is full while the run makes its files.
class FullFileSystemTest : public ::testing::TestWithParam<LimitCase> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system of its own";
    if (mount("logsnip-test", dir_.Path().c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(dir_.Path().c_str(), MNT_DETACH);
  }

  TempDir dir_;
  bool mounted_ = false;
};

TEST_P(FullFileSystemTest, ALoggerAppendingMeanwhileLosesNoRecordAndARunWithRoomFinishes) {
  dir_.WriteFile("callers", Text(Join(RoomLog())));
  GiveToNobody(dir_);
  // The ballast takes all but GetParam().bytes of what is free.
  struct statvfs fs {};
  ASSERT_EQ(statvfs(dir_.Path().c_str(), &fs), 0);
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  ASSERT_GT(free_bytes, GetParam().bytes);
  {
    std::ofstream ballast(dir_.PathOf("ballast"), std::ios::binary);
    ballast << std::string(free_bytes - GetParam().bytes, 'b');
  }
  ReplaceWhileALoggerAppends(dir_, std::nullopt,
                             [this] { std::filesystem::remove(dir_.PathOf("ballast")); });
}

INSTANTIATE_TEST_SUITE_P(Room, FullFileSystemTest,
                         ::testing::Values(LimitCase{"ForNothing", 0},
                                           LimitCase{"ForTheSavedFileAlone", 8192},
                                           LimitCase{"ForBothOutputs", 20480},
                                           LimitCase{"ForBothAndTheJournal", 24576}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace logsnip::e2e
