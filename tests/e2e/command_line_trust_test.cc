// SPDX-License-Identifier: MIT
// The command-line form where nobody watches it: run as root on a folder
// that another user's logger writes, against a folder owner who acts while
// it runs, beside a logger that holds the log open, where the file system
// makes no unnamed files, and killed at any moment. The built program on
// the real file system, with another user, a second process and a
// system-call tracer where a case needs them.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "logger_process.h"
#include "redirected_run.h"
#include "support/callers_log.h"
#include "support/child_process.h"
#include "support/exit_status.h"
#include "support/holding_process.h"
#include "syscall_tracer.h"
#include "temp_dir.h"
#include "traced_run.h"

namespace logsnip::e2e {
namespace {

// A user or a group as the messages name them: by name where the system
// has one, else by number.
std::string UserText(uid_t user) {
  const passwd* entry = getpwuid(user);
  return "user " + (entry != nullptr ? std::string(entry->pw_name) : std::to_string(user));
}
std::string GroupText(gid_t number) {
  const struct group* entry = getgrgid(number);
  return "group " + (entry != nullptr ? std::string(entry->gr_name) : std::to_string(number));
}

using logsnip::testing::Bytes;
using logsnip::testing::Call;
using logsnip::testing::Join;
using logsnip::testing::OutputFile;

// The open flag of a file without a name (O_TMPFILE less O_DIRECTORY).
constexpr std::uint64_t kTmpFileFlag = 020000000;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string Text(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// 40 calls: 25 of 12-01-87, then 15 of 12-02-87.
std::vector<std::string> Log() {
  std::vector<std::string> log;
  for (int i = 1; i <= 40; ++i) {
    log.push_back(Call(i <= 25 ? "12-01-87" : "12-02-87", "CALLER " + std::to_string(i)));
  }
  return log;
}
std::string SavedPart() {
  const std::vector<std::string> log = Log();
  return Text(OutputFile({log.begin(), log.begin() + 25}));
}
std::string NewPart() {
  const std::vector<std::string> log = Log();
  return Text(OutputFile({log.begin() + 25, log.end()}));
}

const std::vector<std::string> kSplit = {"--date", "12-01-87", "--saved", "saved.log"};
std::vector<std::string> Replacing(std::vector<std::string> arguments = kSplit) {
  arguments.emplace_back("--replace");
  return arguments;
}

RedirectedRunResult RunIn(const TempDir& dir, std::vector<std::string> arguments,
                          std::optional<std::pair<uid_t, gid_t>> user = std::nullopt) {
  RedirectedRunOptions options;
  options.arguments = std::move(arguments);
  options.working_directory = dir.Path();
  options.user = user;
  // The build folder may be private (a package build's is): another user
  // runs a copy of the program from a folder it can reach.
  std::optional<TempDir> program_dir;
  if (user) {
    program_dir.emplace();
    const std::filesystem::path program = program_dir->PathOf("logsnip");
    std::filesystem::copy_file(LogsnipBinary(), program);
    std::filesystem::permissions(program_dir->Path(), std::filesystem::perms(0755));
    std::filesystem::permissions(program, std::filesystem::perms(0755));
    options.program = program.string();
  }
  return RunRedirected(options);
}

struct stat StatOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Every file of `dir` with its bytes.
std::map<std::string, std::string> FilesOf(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.FileNames()) files[name] = dir.ReadFile(name);
  return files;
}

class RootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  }
};

// ---------------------------------------------------------------------------
// Ownership.

TEST_F(RootTest, ReplaceKeepsTheLoggersOwnerGroupAndModeAndTheLoggerAppendsOn) {
  TempDir dir;
  ASSERT_EQ(chown(dir.Path().c_str(), kNobody, kNogroup), 0);
  dir.WriteFile("callers", Text(Join(Log())));
  ASSERT_EQ(chown(dir.PathOf("callers").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(dir.PathOf("callers").c_str(), 0640), 0);

  const RedirectedRunResult result = RunIn(dir, Replacing());
  ASSERT_EQ(result.status, ExitStatus::Exited(0)) << result.error;
  const struct stat callers = StatOf(dir.PathOf("callers"));
  EXPECT_EQ(callers.st_uid, kNobody);
  EXPECT_EQ(callers.st_gid, kNogroup);
  EXPECT_EQ(callers.st_mode & 07777, 0640U);
  // The saved file beside it is the logger's too.
  const struct stat saved = StatOf(dir.PathOf("saved.log"));
  EXPECT_EQ(saved.st_uid, kNobody);
  EXPECT_EQ(saved.st_gid, kNogroup);
  EXPECT_EQ(saved.st_mode & 07777, 0640U);

  // The logger, as its own user, appends as before.
  RedirectedRunOptions logger;
  logger.program = "/bin/sh";
  logger.arguments = {"-c", "printf '%64s' x >> callers"};
  logger.working_directory = dir.Path();
  logger.user = {kNobody, kNogroup};
  const RedirectedRunResult appended = RunRedirected(logger);
  EXPECT_EQ(appended.status, ExitStatus::Exited(0)) << appended.error;
  EXPECT_EQ(dir.ReadFile("callers").size(), NewPart().size() + 64);
}

// A saved file in another drive's folder is not the logger's: it keeps the
// run's owner, with callers' group and mode; callers.new beside callers is
// the logger's.
TEST_F(RootTest, ASavedFileOnAnotherDriveKeepsTheRunsOwner) {
  TempDir dir;
  TempDir archive;
  ASSERT_EQ(chown(dir.Path().c_str(), kNobody, kNogroup), 0);
  dir.WriteFile("callers", Text(Join(Log())));
  ASSERT_EQ(chown(dir.PathOf("callers").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(dir.PathOf("callers").c_str(), 0640), 0);

  RedirectedRunOptions options;
  options.arguments = {"--date", "12-01-87", "--saved", "a:saved.log"};
  options.working_directory = dir.Path();
  options.environment = {{"LOGSNIP_DRIVE_A", archive.Path().string()}};
  const RedirectedRunResult result = RunRedirected(options);
  ASSERT_EQ(result.status, ExitStatus::Exited(0)) << result.error;
  const struct stat saved = StatOf(archive.PathOf("saved.log"));
  EXPECT_EQ(saved.st_uid, 0U);
  EXPECT_EQ(saved.st_gid, kNogroup);
  EXPECT_EQ(saved.st_mode & 07777, 0640U);
  EXPECT_EQ(archive.ReadFile("saved.log"), SavedPart());
  const struct stat fresh = StatOf(dir.PathOf("callers.new"));
  EXPECT_EQ(fresh.st_uid, kNobody);
  EXPECT_EQ(fresh.st_gid, kNogroup);
  EXPECT_EQ(fresh.st_mode & 07777, 0640U);
}

TEST_F(RootTest, AReplaceThatCannotGiveTheNewLogItsOwnerIsRefusedBeforeAnythingIsMade) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  dir.WriteFile("callers", Text(Join(Log())));
  ASSERT_EQ(chmod(dir.PathOf("callers").c_str(), 0644), 0);
  const RedirectedRunResult result = RunIn(dir, Replacing(), {{kNobody, kNogroup}});
  EXPECT_EQ(result.status, ExitStatus::Exited(5));
  EXPECT_EQ(result.error, "logsnip: callers: --replace refused: the new callers must belong to " +
                              UserText(0) + " and " + GroupText(0) + " as callers does, and " +
                              UserText(65534) +
                              " may not give a file to them: run logsnip as root; nothing was "
                              "created\n");
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
  EXPECT_EQ(dir.ReadFile("callers"), Text(Join(Log())));
}

TEST_F(RootTest, ADryRunInAFolderThatRefusesNewFilesFailsAsTheRunDoes) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  dir.WriteFile("callers", Text(Join(Log())));
  ASSERT_EQ(chmod(dir.PathOf("callers").c_str(), 0644), 0);
  const std::string refused = "logsnip: cannot create 'saved.log': Permission denied (error 70)\n";
  const RedirectedRunResult run = RunIn(dir, kSplit, {{kNobody, kNogroup}});
  EXPECT_EQ(run.status, ExitStatus::Exited(5));
  EXPECT_EQ(run.error, refused);
  std::vector<std::string> dry_run = kSplit;
  dry_run.emplace_back("--dry-run");
  const RedirectedRunResult dry = RunIn(dir, dry_run, {{kNobody, kNogroup}});
  EXPECT_EQ(dry.status, ExitStatus::Exited(5));
  EXPECT_EQ(dry.output, "");
  EXPECT_EQ(dry.error, refused + "logsnip: dry run: a run would stop there; nothing was created\n");
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
}

// ---------------------------------------------------------------------------
// A symbolic link callers.

TEST(CommandLineTrustTest, ASymbolicLinkCallersIsReadBySplitAndRefusedByReplace) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("log"));
  const std::string log = Text(Join(Log()));
  {
    std::ofstream out(dir.PathOf("log") / "callers", std::ios::binary);
    out << log;
  }
  for (const std::string& target :
       {std::string("log/callers"), (dir.PathOf("log") / "callers").string()}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(dir.PathOf("callers"));
    std::filesystem::create_symlink(target, dir.PathOf("callers"));
    const std::string folder =
        target.starts_with("/") ? dir.PathOf("log").string() : std::string("./log");
    const RedirectedRunResult refused = RunIn(dir, Replacing());
    EXPECT_EQ(refused.status, ExitStatus::Exited(5));
    EXPECT_EQ(refused.error, "logsnip: callers: --replace refused: it is a symbolic link to " +
                                 target +
                                 ", and a replace would put a plain file in place of the link "
                                 "while the logger writes on to " +
                                 target + ": run logsnip in the log's own folder (-C " + folder +
                                 "); nothing was created\n");
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"callers", "log"}));
  }
  const RedirectedRunResult split = RunIn(dir, kSplit);
  ASSERT_EQ(split.status, ExitStatus::Exited(0)) << split.error;
  EXPECT_EQ(dir.ReadFile("saved.log"), SavedPart());
  EXPECT_EQ(dir.ReadFile("callers.new"), NewPart());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("callers")));
  EXPECT_EQ(dir.ReadFile("callers"), log);

  // A target of terminal controls, which the folder's owner may write, is
  // shown, not sent.
  std::filesystem::remove(dir.PathOf("callers"));
  dir.WriteFile("\x1b]2;owned\a\n", log);
  std::filesystem::create_symlink("\x1b]2;owned\a\n", dir.PathOf("callers"));
  const RedirectedRunResult shown = RunIn(dir, Replacing());
  EXPECT_EQ(shown.status, ExitStatus::Exited(5));
  EXPECT_EQ(shown.error,
            "logsnip: callers: --replace refused: it is a symbolic link to \\033]2;owned\\a\\n, "
            "and a replace would put a plain file in place of the link while the logger writes on "
            "to \\033]2;owned\\a\\n; nothing was created\n");
}

// Root run on a folder of another user, which that user may fill with
// anything: a symbolic link callers is not followed, and a callers that is
// not the folder's owner's (a hard link to a file the owner may not read)
// is not read; nothing is made that could copy such a file.
struct PlantedCallersCase {
  const char* what;
  bool symbolic;  // a symbolic link, else a hard link, to a file of root's
  std::vector<std::string> extra_arguments;
  std::string error;     // "{secret}" stands for the path of root's file
  bool listing = false;  // --list and the extra arguments in place of the split
};

void PrintTo(const PlantedCallersCase& c, std::ostream* out) {
  *out << c.what;
}

class PlantedCallersTest : public RootTest,
                           public ::testing::WithParamInterface<PlantedCallersCase> {};

TEST_P(PlantedCallersTest, IsRefusedAndNothingIsMade) {
  const PlantedCallersCase& c = GetParam();
  TempDir outside;
  outside.WriteFile("secret", Text(Join(Log())));
  ASSERT_EQ(chmod(outside.PathOf("secret").c_str(), 0600), 0);
  TempDir dir;
  ASSERT_EQ(chown(dir.Path().c_str(), kNobody, kNogroup), 0);
  if (c.symbolic) {
    std::filesystem::create_symlink(outside.PathOf("secret"), dir.PathOf("callers"));
  } else {
    std::error_code error;
    std::filesystem::create_hard_link(outside.PathOf("secret"), dir.PathOf("callers"), error);
    if (error) GTEST_SKIP() << "no hard link across these folders: " << error.message();
  }
  std::vector<std::string> arguments = c.listing ? std::vector<std::string>{"--list"} : kSplit;
  arguments.insert(arguments.end(), c.extra_arguments.begin(), c.extra_arguments.end());
  const RedirectedRunResult result = RunIn(dir, arguments);
  EXPECT_EQ(result.status, ExitStatus::Exited(5));
  std::string expected = c.error;
  const std::string secret = outside.PathOf("secret").string();
  for (std::size_t at; (at = expected.find("{secret}")) != std::string::npos;) {
    expected.replace(at, 8, secret);
  }
  const std::string folder = outside.Path().string();
  for (std::size_t at; (at = expected.find("{outside}")) != std::string::npos;) {
    expected.replace(at, 9, folder);
  }
  EXPECT_EQ(result.error, expected);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedCallersTest,
    ::testing::Values(
        PlantedCallersCase{"SymbolicLink",
                           true,
                           {},
                           "logsnip: callers: is a symbolic link to {secret}, and a run by another "
                           "user than the folder's owner (user nobody) follows none: run logsnip "
                           "in the log's own folder (-C {outside})\n"},
        PlantedCallersCase{"SymbolicLinkInADryRun",
                           true,
                           {"--dry-run"},
                           "logsnip: callers: is a symbolic link to {secret}, and a run by another "
                           "user than the folder's owner (user nobody) follows none: run logsnip "
                           "in the log's own folder (-C {outside})\n"
                           "logsnip: dry run: a run would stop there; nothing was created\n"},
        PlantedCallersCase{"HardLink",
                           false,
                           {},
                           "logsnip: callers: belongs to user root and its folder . to user "
                           "nobody: a run by another user than the folder's owner reads only a "
                           "callers of the folder's owner\n"},
        PlantedCallersCase{"HardLinkForAReplace",
                           false,
                           {"--replace"},
                           "logsnip: callers: belongs to user root and its folder . to user "
                           "nobody: a run by another user than the folder's owner reads only a "
                           "callers of the folder's owner\n"},
        PlantedCallersCase{"SymbolicLinkForAListing",
                           true,
                           {},
                           "logsnip: callers: is a symbolic link to {secret}, and a run by another "
                           "user than the folder's owner (user nobody) follows none: run logsnip "
                           "in the log's own folder (-C {outside})\n",
                           true},
        PlantedCallersCase{"HardLinkForAListing",
                           false,
                           {},
                           "logsnip: callers: belongs to user root and its folder . to user "
                           "nobody: a run by another user than the folder's owner reads only a "
                           "callers of the folder's owner\n",
                           true}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// ---------------------------------------------------------------------------
// One writer at a time.

TEST(CommandLineTrustTest, AProcessThatKeepsCallersOpenStopsTheReplaceAndIsNamed) {
  TempDir dir;
  dir.WriteFile("callers", Text(Join(Log())));
  testing::HoldingProcess holder(dir.PathOf("callers"), O_WRONLY | O_APPEND);
  std::vector<std::string> arguments = Replacing();
  arguments.insert(arguments.end(), {"--wait", "0"});
  const RedirectedRunResult result = RunIn(dir, arguments);
  EXPECT_EQ(result.status, ExitStatus::Exited(5));
  EXPECT_EQ(result.error, "logsnip: callers: --replace refused: process " +
                              std::to_string(holder.pid()) + " (" + holder.Command() +
                              ") has it open (waited 0 s); a writer must open callers for each "
                              "record and close it again (see logsnip(1)); nothing was created\n");
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
}

// A logger of user nobody that keeps callers open and appends a record to
// it every few milliseconds until it is killed.
class AppendingLogger {
 public:
  explicit AppendingLogger(const std::filesystem::path& callers) {
    std::array<int, 2> ready{};
    if (pipe(ready.data()) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(2);
      const int fd = open(callers.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0) _exit(3);
      if (write(ready[1], "r", 1) != 1) _exit(4);
      close(ready[1]);
      const std::string record(64, 'L');
      for (;;) {
        if (write(fd, record.data(), record.size()) != 64) _exit(5);
        usleep(5000);
      }
    }
    close(ready[1]);
    char byte = 0;
    const bool opened = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!opened) throw std::runtime_error("the logger could not open callers");
  }
  ~AppendingLogger() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  AppendingLogger(const AppendingLogger&) = delete;
  AppendingLogger& operator=(const AppendingLogger&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Root without CAP_SYS_PTRACE may not look at another user's open files:
// a logger that it cannot see is a logger all the same, and no record of
// it is lost.
TEST_F(RootTest, AReplaceThatMayNotSeeAnotherUsersOpenFilesRefusesRatherThanLoseRecords) {
  const std::filesystem::path setpriv = "/usr/bin/setpriv";
  if (!std::filesystem::exists(setpriv)) GTEST_SKIP() << "no setpriv to drop CAP_SYS_PTRACE";
  TempDir dir;
  ASSERT_EQ(chown(dir.Path().c_str(), kNobody, kNogroup), 0);
  const std::string log = Text(Join(Log()));
  dir.WriteFile("callers", log);
  ASSERT_EQ(chown(dir.PathOf("callers").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(dir.PathOf("callers").c_str(), 0640), 0);
  std::string callers;
  {
    AppendingLogger logger(dir.PathOf("callers"));
    RedirectedRunOptions options;
    options.program = setpriv.string();
    options.arguments = {
        "--inh-caps=-sys_ptrace", "--bounding-set=-sys_ptrace", "--", LogsnipBinary(), "-C",
        dir.Path().string()};
    for (const std::string& argument : Replacing()) options.arguments.push_back(argument);
    options.arguments.insert(options.arguments.end(), {"--wait", "1"});
    options.working_directory = dir.Path();
    const RedirectedRunResult result = RunRedirected(options);
    EXPECT_EQ(result.status, ExitStatus::Exited(5)) << result.error;
    EXPECT_TRUE(result.error.starts_with("logsnip: callers: --replace refused: ")) << result.error;
    EXPECT_NE(result.error.find(" has it open (waited 1 s)"), std::string::npos) << result.error;
    EXPECT_TRUE(result.error.ends_with("; nothing was created\n")) << result.error;
  }
  // Every record the logger wrote is in callers, after the log.
  callers = dir.ReadFile("callers");
  EXPECT_EQ(callers.substr(0, log.size()), log);
  EXPECT_EQ(callers.size() % 64, 0U);
  EXPECT_EQ(callers.find_first_not_of('L', log.size()), std::string::npos);
  EXPECT_GT(callers.size(), log.size());
  EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"callers"});
}

std::optional<ExitStatus> Reap(pid_t pid) {
  return ReapBefore(pid, std::chrono::steady_clock::now() + std::chrono::seconds(20));
}

class TracedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::optional<std::string> why = TracingRefused()) GTEST_SKIP() << *why;
  }
};

TEST_F(TracedTest, TheReplaceWaitsForAWriterToCloseCallers) {
  TempDir dir;
  dir.WriteFile("callers", Text(Join(Log())));
  testing::HoldingProcess holder(dir.PathOf("callers"), O_WRONLY | O_APPEND);
  std::vector<std::string> arguments = Replacing();
  arguments.insert(arguments.end(), {"--wait", "60"});
  TracedRun run = StartTraced(dir, arguments);
  // The first pause between two looks: the writer closes callers then.
  ASSERT_TRUE(run.tracer->RunUntil(
      [](const SystemCall& c) {
        return c.number == SYS_clock_nanosleep || c.number == SYS_nanosleep;
      },
      "the pause between two looks for writers"));
  holder.Release();
  run.tracer->Detach();
  EXPECT_EQ(Reap(run.pid), ExitStatus::Exited(0));
  EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"callers", "saved.log"}));
  EXPECT_EQ(dir.ReadFile("callers"), NewPart());
}

// Once the outputs are being named, a signal no longer stops the job: the
// run ends as done, with every file it makes.
TEST_F(TracedTest, ASignalOnceTheSavedFileIsNamedNoLongerStopsTheJob) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "with --replace" : "a split");
    TempDir dir;
    dir.WriteFile("callers", Text(Join(Log())));
    TracedRun run = StartTraced(dir, replace ? Replacing() : kSplit);
    ASSERT_TRUE(run.tracer->RunUntil(
        [](const SystemCall& c) { return c.number == SYS_linkat && c.result == 0; },
        "the naming of the saved file"));
    kill(run.pid, SIGTERM);
    run.tracer->Detach();
    EXPECT_EQ(Reap(run.pid), ExitStatus::Exited(0));
    EXPECT_EQ(dir.ReadFile("saved.log"), SavedPart());
    EXPECT_EQ(dir.ReadFile(replace ? "callers" : "callers.new"), NewPart());
    EXPECT_EQ(dir.FileNames().size(), replace ? 2U : 3U);
  }
}

// ---------------------------------------------------------------------------
// The folder's owner acts while root's run replaces callers.

// Whether `call` swapped two names in one step (renameat2 with
// RENAME_EXCHANGE), as a replace puts each new callers in place.
bool Exchanges(const SystemCall& call) {
  constexpr std::uint64_t kRenameExchange = 2;
  return call.number == SYS_renameat2 && call.result == 0 &&
         (call.arguments[4] & kRenameExchange) != 0;
}

// The name of the job's own that the file that was callers has after the
// first exchange (".logsnip-" 16 hex digits "-1"), or "" when there is none.
std::string OldCallersName(const TempDir& dir) {
  for (const std::string& name : dir.FileNames()) {
    if (name.size() == 27 && name.starts_with(".logsnip-") && name.ends_with("-1") &&
        name.find_first_not_of("0123456789abcdef", 9) == 25) {
      return name;
    }
  }
  return "";
}

// Runs `run` (a replace in `dir`) up to its exchange of the new callers
// with callers, then starts a logger that writes a late record to the old
// callers under its name of the job's own, as a logger that opened callers
// just before would: it waits in its open until the run lets go of the
// file. Returns the record, or "" (and the test has failed) when the
// exchange, that name or the logger's wait does not come.
std::string WriteALateRecordAfterTheExchange(const TempDir& dir, TracedRun& run,
                                             std::optional<LoggerProcess>& logger) {
  const bool exchanged =
      run.tracer->RunUntil(Exchanges, "the exchange of the new callers with callers");
  const std::string old_name = OldCallersName(dir);
  if (!exchanged || old_name.empty()) {
    ADD_FAILURE() << "no old callers under a name of the job's own after the exchange: "
                  << ::testing::PrintToString(dir.FileNames());
    return "";
  }
  const std::string late = Call("12-02-87", "LATE CALLER");
  logger.emplace(dir.PathOf(old_name), std::vector<std::string>{late});
  if (!WaitsInCall(logger->pid(), SYS_openat)) {
    ADD_FAILURE() << "the logger does not wait in its open of the old callers";
    return "";
  }
  return late;
}

// The folder's owner moves callers away after the exchange and puts a
// symbolic link to a file outside the folder in its place: the run gives
// its late record to no file but its own, leaves the link alone, and says
// which file keeps the record.
TEST_F(TracedTest, WhateverCallersBecomesAfterTheExchangeTheRunWritesOnlyWhatItMade) {
  TempDir dir;
  TempDir outside;
  outside.WriteFile("secret", "secret");
  ASSERT_EQ(chmod(outside.PathOf("secret").c_str(), 0600), 0);
  dir.WriteFile("callers", Text(Join(Log())));
  TracedRun run = StartTraced(dir, Replacing());
  std::optional<LoggerProcess> logger;
  const std::string late = WriteALateRecordAfterTheExchange(dir, run, logger);
  ASSERT_NE(late, "");
  const std::string old_name = OldCallersName(dir);
  std::filesystem::rename(dir.PathOf("callers"), dir.PathOf("moved"));
  std::filesystem::create_symlink(outside.PathOf("secret"), dir.PathOf("callers"));
  run.tracer->Detach();
  EXPECT_EQ(Reap(run.pid), ExitStatus::Exited(6));
  EXPECT_EQ(logger->Synced(), std::vector<std::string>{late});
  EXPECT_EQ(outside.ReadFile("secret"), "secret");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("callers")));
  EXPECT_EQ(dir.ReadFile("moved"), NewPart());
  EXPECT_EQ(dir.ReadFile("saved.log"), SavedPart());
  // The late record stays in the old callers, which keeps its name; the
  // journal stays for the command that finishes the job.
  EXPECT_EQ(dir.ReadFile(old_name), Text(Join(Log())) + late);
  EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{old_name, ".logsnip-journal", "callers",
                                                       "moved", "saved.log"}));
}

// A run killed while it moves a late record into callers, at each of the
// calls of that round, leaves a job that the same command finishes: the
// record ends in callers once.
TEST_F(TracedTest, ARunKilledWhileItMovesTheLateRecordsLeavesThemToBeMovedOnce) {
  struct KillPoint {
    const char* what;
    std::function<bool(pid_t, const TempDir&, const SystemCall&)> matches;
    int moved_again;  // late records the run after the kill moves
  };
  const std::vector<KillPoint> points = {
      {"the sync of the round's journal entry",
       [](pid_t pid, const TempDir& dir, const SystemCall& c) {
         return SyncsTheFileOf(pid, c, dir.PathOf(".logsnip-journal"));
       },
       1},
      {"the round's exchange",
       [](pid_t, const TempDir&, const SystemCall& c) { return Exchanges(c); }, 0},
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.what);
    TempDir dir;
    dir.WriteFile("callers", Text(Join(Log())));
    TracedRun run = StartTraced(dir, Replacing());
    std::optional<LoggerProcess> logger;
    const std::string late = WriteALateRecordAfterTheExchange(dir, run, logger);
    ASSERT_NE(late, "");
    ASSERT_TRUE(run.tracer->RunUntil(
        [&](const SystemCall& c) { return point.matches(run.pid, dir, c); }, point.what));
    kill(run.pid, SIGKILL);
    ASSERT_EQ(Reap(run.pid), ExitStatus::Killed(SIGKILL));
    run.tracer.reset();
    ASSERT_EQ(logger->Synced(), std::vector<std::string>{late});
    const RedirectedRunResult again = RunIn(dir, Replacing());
    EXPECT_EQ(again.status, ExitStatus::Exited(0)) << again.error;
    EXPECT_EQ(again.output, "callers: the replace of an earlier run is finished: " +
                                std::to_string(point.moved_again) + " late records added\n");
    EXPECT_EQ(dir.ReadFile("callers"), NewPart() + late);
    EXPECT_EQ(dir.ReadFile("saved.log"), SavedPart());
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"callers", "saved.log"}));
  }
}

// ---------------------------------------------------------------------------
// A run killed at any moment, then run again.

// Whether `call` writes the report to standard output.
bool WritesTheReport(const SystemCall& call) {
  return call.number == SYS_write && call.arguments[0] == STDOUT_FILENO;
}

// Whether `call` may change what the file system holds: a file opened
// (created) or written, a name made, changed, swapped or removed, an owner
// or a mode given, a file or folder synced, the folder's lock taken or
// let go. Between two such calls the files stand as they are, so a kill
// after each of them meets every state that a kill at any moment can
// leave.
bool MayChangeFiles(const SystemCall& call) {
  switch (call.number) {
    case SYS_openat: return (call.arguments[2] & (O_CREAT | O_WRONLY | O_RDWR | kTmpFileFlag)) != 0;
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_ftruncate:
    case SYS_linkat:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlinkat:
    case SYS_fchown:
    case SYS_fchmod:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_flock: return true;
    default: return false;
  }
}

// The records of `bytes` that are no filler (64 blanks or 64 zero bytes).
std::vector<std::string> RecordsBesideFillers(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at + 64 <= bytes.size(); at += 64) {
    std::string record = bytes.substr(at, 64);
    if (record != std::string(64, ' ') && record != std::string(64, '\0')) {
      records.push_back(std::move(record));
    }
  }
  return records;
}

struct KillCase {
  const char* name;
  bool replace;
  // A logger appends a record of its own to callers at the moment of the
  // kill (it may wait in its open until the killed run lets go of callers).
  bool logger;
};

void PrintTo(const KillCase& c, std::ostream* out) {
  *out << c.name;
}

class KillTest : public TracedTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillTest, ARunKilledAtAnyCallAndRunAgainLeavesWhatOneCleanRunLeaves) {
  const KillCase& c = GetParam();
  const std::vector<std::string> arguments = c.replace ? Replacing() : kSplit;
  TempDir clean;
  clean.WriteFile("callers", Text(Join(Log())));
  const RedirectedRunResult first = RunIn(clean, arguments);
  ASSERT_EQ(first.status, ExitStatus::Exited(0)) << first.error;
  const std::map<std::string, std::string> want = FilesOf(clean);

  // How many calls that may change the files a run makes before it
  // reports.
  int calls = 0;
  {
    TempDir dir;
    dir.WriteFile("callers", Text(Join(Log())));
    TracedRun run = StartTraced(dir, arguments);
    ASSERT_TRUE(run.tracer->RunUntil(
        [&](const SystemCall& call) {
          if (MayChangeFiles(call)) ++calls;
          return WritesTheReport(call);
        },
        "the report"));
    run.tracer->Detach();
    ASSERT_EQ(Reap(run.pid), ExitStatus::Exited(0));
  }
  ASSERT_GT(calls, 10);
  const std::string logged = Call("12-02-87", "LOGGED AT THE KILL");
  for (int kill_at = 1; kill_at <= calls; ++kill_at) {
    SCOPED_TRACE("killed after the call that may change files number " + std::to_string(kill_at));
    TempDir dir;
    dir.WriteFile("callers", Text(Join(Log())));
    TracedRun run = StartTraced(dir, arguments);
    int made = 0;
    ASSERT_TRUE(run.tracer->RunUntil(
        [&](const SystemCall& call) { return MayChangeFiles(call) && ++made == kill_at; },
        "the call to kill it after"));
    std::optional<LoggerProcess> logger;
    if (c.logger) logger.emplace(dir.PathOf("callers"), std::vector<std::string>{logged});
    kill(run.pid, SIGKILL);
    ASSERT_EQ(Reap(run.pid), ExitStatus::Killed(SIGKILL));
    run.tracer.reset();
    if (logger) {
      ASSERT_EQ(logger->Synced(), std::vector<std::string>{logged});
    }
    const RedirectedRunResult again = RunIn(dir, arguments);
    // A replace that was all done leaves nothing to cut.
    EXPECT_TRUE(again.status == ExitStatus::Exited(0) || again.status == ExitStatus::Exited(1))
        << again.error;
    if (!logger) {
      ASSERT_EQ(FilesOf(dir), want) << again.error << ::testing::PrintToString(dir.FileNames());
      continue;
    }
    // The logger's record is in callers once, after the records the run
    // left there; the filler that ends an output's last block may stand
    // before it.
    ASSERT_EQ(dir.FileNames(), (std::vector<std::string>{"callers", "saved.log"})) << again.error;
    EXPECT_EQ(dir.ReadFile("saved.log"), want.at("saved.log"));
    const std::string callers = dir.ReadFile("callers");
    EXPECT_EQ(callers.size() % 64, 0U);
    std::vector<std::string> records = RecordsBesideFillers(want.at("callers"));
    records.push_back(logged);
    ASSERT_EQ(RecordsBesideFillers(callers), records) << again.error;
  }
  std::cout << "kill test: killed after each of " << calls
            << " calls that may change files, then run again\n";
  RecordProperty("kill_points", calls);
}

INSTANTIATE_TEST_SUITE_P(Jobs, KillTest,
                         ::testing::Values(KillCase{"Split", false, false},
                                           KillCase{"SplitAndReplace", true, false},
                                           KillCase{"ReplaceWithALogger", true, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------------------
// A file system that makes no unnamed files.

// Whether `call` opens a file without a name (O_TMPFILE).
bool OpensUnnamed(const SystemCall& call) {
  return call.number == SYS_openat && (call.arguments[2] & kTmpFileFlag) != 0;
}

TEST_F(TracedTest, WithoutUnnamedFilesTheOutputsHaveTemporaryNamesThatARunAfterAKillRemoves) {
  if (!SyscallTracer::kCanFailCalls) GTEST_SKIP() << "calls cannot be made to fail here";
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed while a temporary is written" : "run to its end");
    TempDir dir;
    dir.WriteFile("callers", Text(Join(Log())));
    TracedRun run = StartTraced(dir, Replacing());
    for (int output = 1; output <= 2; ++output) {
      ASSERT_TRUE(run.tracer->FailCall(OpensUnnamed, EOPNOTSUPP, "the creation of an output"));
    }
    if (killed) {
      const std::filesystem::path temporary =
          dir.PathOf(".logsnip-" + std::to_string(run.pid) + "-2.tmp");
      ASSERT_TRUE(
          run.tracer->RunUntil([&](const SystemCall& c) { return WritesTo(run.pid, c, temporary); },
                               "the write of callers.new under its temporary name"));
      kill(run.pid, SIGKILL);
      ASSERT_EQ(Reap(run.pid), ExitStatus::Killed(SIGKILL));
      EXPECT_TRUE(dir.Exists(temporary.filename().string()));
      run.tracer.reset();
      const RedirectedRunResult again = RunIn(dir, Replacing());
      EXPECT_EQ(again.status, ExitStatus::Exited(0)) << again.error;
    } else {
      run.tracer->Detach();
      EXPECT_EQ(Reap(run.pid), ExitStatus::Exited(0));
    }
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"callers", "saved.log"}));
    EXPECT_EQ(dir.ReadFile("saved.log"), SavedPart());
    EXPECT_EQ(dir.ReadFile("callers"), NewPart());
  }
}

}  // namespace
}  // namespace logsnip::e2e
