// SPDX-License-Identifier: MIT
// A crash during --replace while a logger writes loses no record that the
// logger had synced. A logger opens callers for each record, appends it in
// one write and syncs it, before every call of the job but the reads,
// writes and looks with which the job copies records. The disk keeps what
// a crash would leave: a file's bytes are durable at its sync, names at
// the sync of their folder, and a crash keeps or loses each change not yet
// durable independently of the others. For every moment of the run and
// every state a crash then could leave, the same command runs again over
// that state with the logger writing on, and then every record the logger
// synced, before the crash or after, is in callers exactly once (none in
// the saved file); records of one file keep their order, and a record
// comes after one written later only where it reached an older callers
// (the late records of a replace); the saved file, and the log's own
// records in callers, are those of a run without a crash; nothing but
// callers and the saved file is left; and the run ends with status 0, or 1
// where the replace was done already and there is nothing left to cut.
// The same for outputs under temporary names and for a saved file in
// another folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "command_line/unattended_run.h"
#include "log/drives.h"
#include "support/callers_log.h"
#include "support/crash_disk.h"
#include "support/fake_processes.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using testing::Bytes;
using testing::Call;
using testing::kRecordBytes;
using testing::MakeRealisticLog;
using testing::RealisticLog;

// The logger's user and the process number that the run before the crash
// gets in the state it left: the process is gone after a crash.
constexpr std::uint32_t kLoggerUser = 1000;
constexpr int kProcessBeforeCrash = 999999;

// The logger's record number `n`, dated after every record of the log.
std::string LoggerRecord(int n) {
  return Call("01-15-88", "CALLER " + std::to_string(n) + " from LOGGER", "23:59");
}

// The logger's records so far: which ones it wrote, in order, and the
// callers file (by the order in which the logger first wrote to it) that
// each went to.
struct LoggerRecords {
  std::vector<int> generation;  // of record n, at index n
  std::map<std::uint64_t, int> files;

  void Write(CrashDisk& disk) {
    const int n = static_cast<int>(generation.size());
    const std::string record = LoggerRecord(n);
    const std::optional<std::uint64_t> inode =
        disk.AppendAndSync("callers", Bytes(record.begin(), record.end()));
    ASSERT_TRUE(inode.has_value()) << "no callers for the logger";
    generation.push_back(files.try_emplace(*inode, static_cast<int>(files.size())).first->second);
  }
  // As they were when `count` of them were written.
  LoggerRecords First(int count) const {
    LoggerRecords first;
    first.generation.assign(generation.begin(), generation.begin() + count);
    for (const auto& [inode, file] : files) {
      if (std::find(first.generation.begin(), first.generation.end(), file) !=
          first.generation.end()) {
        first.files[inode] = file;
      }
    }
    return first;
  }
};

// The logger's record number of a record, or -1 for any other.
int LoggerNumber(std::string_view record) {
  constexpr std::string_view kStart = "CALLER ";
  if (!record.starts_with(kStart)) return -1;
  return std::stoi(std::string(record.substr(kStart.size())));
}

std::vector<std::string> RecordsOf(const Bytes& bytes) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    records.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + kRecordBytes));
  }
  return records;
}

// The records of `bytes` that are neither the logger's nor all zeros (the
// end of an output of an odd number of records).
std::vector<std::string> LogRecordsOf(const Bytes& bytes) {
  std::vector<std::string> records = RecordsOf(bytes);
  std::erase_if(records, [](const std::string& record) {
    return LoggerNumber(record) >= 0 || record == testing::ZeroFiller();
  });
  return records;
}

struct CrashJob {
  const char* what;
  bool unnamed_files;     // whether the file system makes files without names
  std::string saved;      // the --saved name
  std::string saved_dir;  // and its folder
};

class ReplaceCrashTest : public ::testing::TestWithParam<CrashJob> {
 protected:
  ReplaceCrashTest() : log_(MakeRealisticLog(40)) {}

  UnattendedOptions Options() const {
    UnattendedOptions options;
    options.date = log_.final_date;
    options.saved = GetParam().saved;
    options.replace = true;
    options.wait = std::chrono::seconds(0);
    return options;
  }

  // Runs the job on `disk` with the logger writing between its calls.
  UnattendedResult RunWithLogger(MemDisk& disk, CrashDisk& crash, LoggerRecords& logger) {
    crash.BetweenCalls([&] { logger.Write(crash); });
    disk.SetUnnamedFilesSupported(GetParam().unnamed_files);
    DriveDirectories directories;
    directories[1] = "sub";  // A:
    Drives drives(crash, directories);
    StderrProgress progress(stderr, false, GetParam().saved, [] { return 0; });
    FakeProcesses processes(disk);
    UnattendedResult result =
        RunUnattended(Options(), drives, processes, progress, std::chrono::milliseconds(0));
    crash.BetweenCalls({});
    EXPECT_EQ(disk.OpenHandleCount(), 0);
    return result;
  }

  // What is wrong with `disk` after the run that ended with `result`,
  // the logger having written `logger`; empty when nothing.
  std::string Check(const MemDisk& disk, const UnattendedResult& result,
                    const LoggerRecords& logger) const {
    std::ostringstream wrong;
    if (result.status != ExitStatus::kDone && result.status != ExitStatus::kDateNotFound) {
      wrong << "status " << ToInt(result.status) << ": " << result.message;
    }
    std::vector<std::string> files = disk.FileNames(".");
    for (const std::string& name : disk.FileNames("sub")) files.push_back("sub/" + name);
    std::vector<std::string> want = {"callers", SavedPath()};
    std::sort(want.begin(), want.end());
    if (files != want) {
      wrong << "files " << ::testing::PrintToString(files) << "; ";
      return wrong.str();
    }
    if (disk.FileBytes(SavedPath()) != saved_) wrong << "the saved file differs; ";
    if (LogRecordsOf(*disk.FileBytes("callers")) != log_records_) {
      wrong << "the log's own records in callers differ; ";
    }
    for (const std::string& record : RecordsOf(*disk.FileBytes(SavedPath()))) {
      if (LoggerNumber(record) >= 0) wrong << "a logger's record in the saved file; ";
    }
    std::vector<int> seen(logger.generation.size(), 0);
    int last = -1;
    for (const std::string& record : RecordsOf(*disk.FileBytes("callers"))) {
      const int n = LoggerNumber(record);
      if (n < 0) continue;
      if (n >= static_cast<int>(seen.size())) {
        wrong << "record " << n << " that the logger never wrote; ";
        continue;
      }
      ++seen[static_cast<std::size_t>(n)];
      // Only a late record, of an older callers, may come after one
      // written later.
      if (last >= 0 && n < last &&
          logger.generation[static_cast<std::size_t>(n)] >=
              logger.generation[static_cast<std::size_t>(last)]) {
        wrong << "record " << n << " after record " << last << "; ";
      }
      last = std::max(last, n);
    }
    for (std::size_t n = 0; n < seen.size(); ++n) {
      if (seen[n] != 1) wrong << "record " << n << " is in callers " << seen[n] << " times; ";
    }
    return wrong.str();
  }

  std::string SavedPath() const {
    return GetParam().saved_dir.empty() ? "saved.log" : GetParam().saved_dir + "/saved.log";
  }

  // The log as the logger's user keeps it.
  void PutLog(MemDisk& disk) const {
    disk.AddDirectory("sub");
    disk.AddFile("callers", log_.bytes);
    disk.SetFileOwner("callers", kLoggerUser, kLoggerUser, 0640);
  }

  // The state a crash left, with the run that crashed gone: its own names
  // are those of a process that no longer exists.
  static MemDisk::Image AfterCrash(MemDisk::Image image) {
    const std::string own = ".logsnip-" + std::to_string(getpid()) + "-";
    const std::string gone = ".logsnip-" + std::to_string(kProcessBeforeCrash) + "-";
    for (auto& [dir, names] : image.names) {
      std::map<std::string, std::uint64_t> renamed;
      for (const auto& [name, inode] : names) {
        renamed[name.starts_with(own) ? gone + name.substr(own.size()) : name] = inode;
      }
      names = std::move(renamed);
    }
    return image;
  }

  RealisticLog log_;
  std::optional<Bytes> saved_;
  std::vector<std::string> log_records_;  // of callers after a run without a crash
};

TEST_P(ReplaceCrashTest, ACrashAtAnyMomentLosesNoRecordThatTheLoggerSynced) {
  // A run without a crash: what it makes, and its moments.
  MemDisk disk;
  PutLog(disk);
  CrashDisk crash(disk);
  LoggerRecords logger;
  const UnattendedResult clean = RunWithLogger(disk, crash, logger);
  ASSERT_EQ(clean.status, ExitStatus::kDone) << clean.message;
  saved_ = disk.FileBytes(SavedPath());
  log_records_ = LogRecordsOf(disk.FileBytes("callers").value());
  ASSERT_EQ(Check(disk, clean, logger), "");
  ASSERT_GT(logger.generation.size(), 5U);
  ASSERT_EQ(logger.files.size(), 2U) << "the logger wrote to the old and the new callers";

  int states = 0;
  for (std::size_t at = 0; at < crash.moments().size(); ++at) {
    const CrashDisk::Moment& moment = crash.moments()[at];
    // Whole writes only: a torn append of the late records to the new
    // callers is not survived yet.
    const std::vector<MemDisk::Image> images =
        CrashDisk::CrashStates(moment, CrashDisk::Tears::kNone);
    for (std::size_t state = 0; state < images.size(); ++state) {
      SCOPED_TRACE("a crash after moment " + std::to_string(at + 1) + " (" + moment.after +
                   "), state " + std::to_string(state));
      ++states;
      MemDisk again(AfterCrash(images[state]));
      CrashDisk again_crash(again);
      LoggerRecords again_logger = logger.First(moment.appends);
      const UnattendedResult result = RunWithLogger(again, again_crash, again_logger);
      const std::string wrong = Check(again, result, again_logger);
      ASSERT_EQ(wrong, "");
    }
  }
  std::cout << "replace crash model: " << crash.moments().size() << " moments, " << states
            << " crash states, each run again; no record the logger synced was lost\n";
  RecordProperty("crash_states", states);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ReplaceCrashTest,
    ::testing::Values(CrashJob{"OutputsWithoutNames", true, "saved.log", ""},
                      CrashJob{"OutputsUnderTemporaryNames", false, "saved.log", ""},
                      CrashJob{"SavedFileInAnotherFolder", true, "a:saved.log", "sub"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace logsnip
