// SPDX-License-Identifier: MIT
// A crash during --replace while a logger writes loses no record that the
// logger had synced. The logger opens callers by path for each record and
// appends it, before every call of the job but the reads, writes and
// looks with which the job copies records; it syncs two records in three
// and not the third, and while its open waits for a lease it writes
// nothing more (the record goes to the file its path named when it
// waited). The disk keeps what a crash would leave: a file's bytes are
// durable at its sync, names at the sync of their folder, and a crash
// keeps, loses, tears or zero-fills each change not yet durable
// independently of the others. Every moment and every such state is
// replayed: the logger restarts (cutting off its own torn record at the
// end of callers) and the same command runs again with it writing on.
// Then every record the logger synced is in callers exactly once (none in
// the saved file), one it did not sync at most once; callers is whole
// records; records of one file keep their order, and a record comes after
// one written later only where it reached an older callers (the late
// records of a replace); the saved file, and the log's own records in
// callers, are those of a run without a crash; nothing but callers and the
// saved file is left; and the run ends with status 0, or 1 where the
// replace was done already and there is nothing left to cut. The same for
// outputs under temporary names and for a saved file in another folder,
// and for states no crash leaves: a foreign journal and an earlier
// version's file planted. Every moment is replayed, none sampled: the
// whole takes about a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "command_line/replace_journal.h"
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
// Records of the logger that wait for a lease in one run before its burst
// of calls ends: a logger that writes before every call of the job would
// reach the old callers in every round, and no replace could end.
constexpr int kLeaseWaits = 3;

// The logger's record number `n`, dated after every record of the log.
std::string LoggerRecord(int n) {
  return Call("01-15-88", "CALLER " + std::to_string(n) + " from LOGGER", "23:59");
}

// The logger: before every call of the job it opens callers by path,
// appends a record and syncs it, but every third record it does not sync,
// so that a crash may lose it, tear it or leave zeros in its place. While
// its open waits for a lease it writes nothing more. It keeps which
// records it wrote, in order, whether it synced each, and the callers file
// (by the order in which it first wrote to it) that each went to.
struct Logger {
  struct Written {
    int file;
    bool synced;
  };
  std::vector<Written> records;
  std::map<std::uint64_t, int> files;
  int lease_waits = 0;
  int before_crash = 0;  // records written before a crash; the rest after

  void Write(CrashDisk& disk) {
    if (disk.WaitingAppends() > 0 || lease_waits >= kLeaseWaits) return;
    const int n = static_cast<int>(records.size());
    const std::string record = LoggerRecord(n);
    const bool synced = n % 3 != 2;
    const Bytes bytes(record.begin(), record.end());
    const std::optional<std::uint64_t> inode =
        synced ? disk.AppendAndSync("callers", bytes) : disk.Append("callers", bytes);
    ASSERT_TRUE(inode.has_value()) << "no callers for the logger";
    if (disk.WaitingAppends() > 0) ++lease_waits;
    records.push_back(
        {files.try_emplace(*inode, static_cast<int>(files.size())).first->second, synced});
  }
  // The logger restarted after a crash that `made` of its records had
  // reached the disk before.
  Logger AfterCrash(int made) const {
    Logger after;
    after.records.assign(records.begin(), records.begin() + made);
    after.before_crash = made;
    for (const auto& entry : files) {
      const int file = entry.second;
      if (std::any_of(after.records.begin(), after.records.end(),
                      [file](const Written& written) { return written.file == file; })) {
        after.files[entry.first] = file;
      }
    }
    return after;
  }
  // Whether a crash may have lost record `n`: one not synced before it.
  bool MayBeLost(int n) const {
    return n < before_crash && !records[static_cast<std::size_t>(n)].synced;
  }
  // Whether `tail`, the end of callers past its last whole record, is the
  // start of a record it wrote and did not sync before the crash.
  bool IsOwnTear(std::string_view tail) const {
    if (tail.empty()) return true;
    for (int n = 0; n < before_crash; ++n) {
      if (MayBeLost(n) && LoggerRecord(n).starts_with(tail)) return true;
    }
    return false;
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

// The bytes of the file `name` of the log's folder in `image`; nothing
// where no file has that name.
const Bytes* BytesOf(const MemDisk::Image& image, const std::string& name) {
  const auto dir = image.names.find(".");
  if (dir == image.names.end()) return nullptr;
  const auto file = dir->second.find(name);
  return file == dir->second.end() ? nullptr : &image.files.at(file->second).bytes;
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

// A file that a crash cannot leave and the run must leave as it is, or
// must move aside: its name, its bytes, and the name it must be under
// after the run.
struct PlantedFile {
  std::string name;
  Bytes bytes;
  std::string after;
};

class ReplaceCrashTest : public ::testing::TestWithParam<CrashJob> {
 protected:
  ReplaceCrashTest() : log_(MakeRealisticLog(40)) {}

  UnattendedOptions Options() const {
    UnattendedOptions options;
    EXPECT_TRUE(CheckSplit(log_.final_date, false, GetParam().saved, &options));
    options.replace = true;
    // Time enough for every round; no wait of the model ever sleeps.
    options.wait = std::chrono::seconds(60);
    return options;
  }

  // Runs the job on `disk` with the logger writing between its calls, and
  // `watch` after each of them.
  UnattendedResult RunWithLogger(MemDisk& disk, CrashDisk& crash, Logger& logger,
                                 const std::function<void()>& watch = {}) {
    crash.BetweenCalls([&] {
      logger.Write(crash);
      if (watch) watch();
    });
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
  // the logger having written `logger`, where `planted` files were put
  // before it; empty when nothing.
  std::string Check(const MemDisk& disk, const UnattendedResult& result, const Logger& logger,
                    const std::vector<PlantedFile>& planted = {}) const {
    std::ostringstream wrong;
    // Status 1 where the run before the crash had finished the replace
    // already: every record left in callers is the logger's, dated after
    // the date, so there is nothing to cut.
    if (result.status != ExitStatus::kDone && result.status != ExitStatus::kDateNotFound) {
      wrong << "status " << ToInt(result.status) << ": " << result.message << "; ";
    }
    std::vector<std::string> files = disk.FileNames(".");
    for (const std::string& name : disk.FileNames("sub")) files.push_back("sub/" + name);
    std::vector<std::string> want = {"callers", SavedPath()};
    for (const PlantedFile& file : planted) {
      want.push_back(file.after);
      if (disk.FileBytes(file.after) != file.bytes) wrong << file.after << " differs; ";
    }
    std::sort(files.begin(), files.end());
    std::sort(want.begin(), want.end());
    if (files != want) {
      wrong << "files " << ::testing::PrintToString(files) << "; ";
      return wrong.str();
    }
    const Bytes callers = *disk.FileBytes("callers");
    if (callers.size() % kRecordBytes != 0) wrong << "callers ends in a part of a record; ";
    if (disk.FileBytes(SavedPath()) != saved_) wrong << "the saved file differs; ";
    if (LogRecordsOf(callers) != log_records_) {
      wrong << "the log's own records in callers differ; ";
    }
    for (const std::string& record : RecordsOf(*disk.FileBytes(SavedPath()))) {
      if (LoggerNumber(record) >= 0) wrong << "a logger's record in the saved file; ";
    }
    std::vector<int> seen(logger.records.size(), 0);
    int last = -1;
    for (const std::string& record : RecordsOf(callers)) {
      const int n = LoggerNumber(record);
      if (n < 0) continue;
      if (n >= static_cast<int>(seen.size()) || record != LoggerRecord(n)) {
        wrong << "record " << n << " that the logger never wrote; ";
        continue;
      }
      ++seen[static_cast<std::size_t>(n)];
      // Only a late record, of an older callers, may come after one
      // written later.
      if (last >= 0 && n < last &&
          logger.records[static_cast<std::size_t>(n)].file >=
              logger.records[static_cast<std::size_t>(last)].file) {
        wrong << "record " << n << " after record " << last << "; ";
      }
      last = std::max(last, n);
    }
    for (std::size_t n = 0; n < seen.size(); ++n) {
      const bool may_be_lost = logger.MayBeLost(static_cast<int>(n));
      if (seen[n] > 1 || (seen[n] == 0 && !may_be_lost)) {
        wrong << "record " << n << " is in callers " << seen[n] << " times; ";
      }
    }
    return wrong.str();
  }

  std::string SavedPath() const {
    return GetParam().saved_dir.empty() ? "saved.log" : GetParam().saved_dir + "/saved.log";
  }

  // The log as the logger's user keeps it.
  static void PutLog(MemDisk& disk, const Bytes& log) {
    disk.AddDirectory("sub");
    disk.AddFile("callers", log);
    disk.SetFileOwner("callers", kLoggerUser, kLoggerUser, 0640);
  }

  // The state a crash left, with the run that crashed gone (its temporary
  // names are those of a process that no longer exists), and the logger
  // restarted: a part of a record at the end of callers, its own torn
  // append, it cuts off before it writes on. Says in `wrong` where callers
  // ends in a part of anything else.
  static MemDisk::Image AfterCrash(MemDisk::Image image, const Logger& logger, std::string* wrong) {
    const std::string own = ".logsnip-" + std::to_string(getpid()) + "-";
    const std::string gone = ".logsnip-" + std::to_string(kProcessBeforeCrash) + "-";
    for (auto& [dir, names] : image.names) {
      std::map<std::string, std::uint64_t> renamed;
      for (const auto& [name, inode] : names) {
        renamed[name.starts_with(own) ? gone + name.substr(own.size()) : name] = inode;
      }
      names = std::move(renamed);
    }
    if (auto callers = image.names["."].find("callers"); callers != image.names["."].end()) {
      Bytes& bytes = image.files.at(callers->second).bytes;
      const std::size_t whole = bytes.size() - bytes.size() % kRecordBytes;
      if (!logger.IsOwnTear(
              std::string(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end()))) {
        *wrong = "callers ends in a part of a record that is not the logger's own tear";
      }
      bytes.resize(whole);
    }
    return image;
  }

  // The journal of the same job in another folder, over another log: its
  // last form before that run ended.
  Bytes ForeignJournal() {
    MemDisk other;
    // Files of its own before: none of its files has an inode number of
    // this folder's.
    for (int n = 0; n < 20; ++n) {
      other.AddFile("earlier", Bytes{});
      other.RemoveFile("earlier");
    }
    const std::string first = Call("01-01-80");
    Bytes log(first.begin(), first.end());
    log.insert(log.end(), log_.bytes.begin(), log_.bytes.end());
    PutLog(other, log);
    CrashDisk crash(other);
    Logger logger;
    Bytes journal;
    const std::string name(kJournalName);
    const UnattendedResult result = RunWithLogger(other, crash, logger, [&] {
      if (std::optional<Bytes> now = other.FileBytes(name); now && now->size() > journal.size()) {
        journal = *now;
      }
    });
    EXPECT_EQ(result.status, ExitStatus::kDone) << result.message;
    EXPECT_FALSE(journal.empty());
    return journal;
  }

  RealisticLog log_;
  std::optional<Bytes> saved_;
  std::vector<std::string> log_records_;  // of callers after a run without a crash
};

TEST_P(ReplaceCrashTest, ACrashAtAnyMomentLosesNoRecordThatTheLoggerSynced) {
  // A run without a crash: what it makes, and its moments.
  MemDisk disk;
  PutLog(disk, log_.bytes);
  CrashDisk crash(disk);
  Logger logger;
  const UnattendedResult clean = RunWithLogger(disk, crash, logger);
  ASSERT_EQ(clean.status, ExitStatus::kDone) << clean.message;
  saved_ = disk.FileBytes(SavedPath());
  log_records_ = LogRecordsOf(disk.FileBytes("callers").value());
  ASSERT_EQ(Check(disk, clean, logger), "");
  ASSERT_EQ(logger.lease_waits, kLeaseWaits) << "the logger waited for every lease it may";
  // Its records waited for the lease on the old callers and then for the
  // one on the new callers: late records of the first round and of the
  // second.
  ASSERT_EQ(logger.files.size(), 2U) << "the logger wrote to the old and the new callers";

  // Every moment, every state a crash then leaves: names kept or lost,
  // files' unsynced bytes kept, lost, torn or read as zeros.
  int states = 0;
  int torn_logs = 0;    // callers ends in a part of the logger's record
  int zero_filled = 0;  // callers holds zeros where the logger's record was
  for (std::size_t at = 0; at < crash.moments().size(); ++at) {
    const CrashDisk::Moment& moment = crash.moments()[at];
    const std::vector<MemDisk::Image> images = CrashDisk::CrashStates(moment);
    for (std::size_t state = 0; state < images.size(); ++state) {
      SCOPED_TRACE("a crash after moment " + std::to_string(at + 1) + " (" + moment.after +
                   "), state " + std::to_string(state));
      ++states;
      const Logger before = logger.AfterCrash(moment.made);
      if (const Bytes* callers = BytesOf(images[state], "callers")) {
        torn_logs += callers->size() % kRecordBytes != 0 ? 1 : 0;
        // Zeros after a record of the logger: a record of its that a crash
        // left as zeros.
        const std::vector<std::string> records = RecordsOf(*callers);
        const auto first = std::find_if(records.begin(), records.end(), [](const auto& record) {
          return LoggerNumber(record) >= 0;
        });
        zero_filled += std::find(first, records.end(), testing::ZeroFiller()) != records.end();
      }
      std::string torn;
      MemDisk again(AfterCrash(images[state], before, &torn));
      ASSERT_EQ(torn, "");
      CrashDisk again_crash(again);
      Logger again_logger = before;
      const UnattendedResult result = RunWithLogger(again, again_crash, again_logger);
      ASSERT_EQ(Check(again, result, again_logger), "");
    }
  }
  std::cout << "replace crash model, " << GetParam().what << ": " << crash.moments().size()
            << " moments, " << states << " crash states (" << torn_logs
            << " with the logger's record torn at the end of callers, " << zero_filled
            << " with zeros in its place), each run again\n";
  RecordProperty("crash_states", states);
  EXPECT_GT(torn_logs, 0);
  EXPECT_GT(zero_filled, 0);
}

// States that no crash of this job leaves: a journal of another folder's
// run copied in (another nonce, files it does not match), and a file of
// an earlier version of logsnip. At the durable state of every moment the
// run loses no record, moves the foreign journal aside (where the folder
// has no journal of its own) and leaves the old file alone.
TEST_P(ReplaceCrashTest, PlantedJournalsAndLeftoversLoseNoRecord) {
  const Bytes foreign = ForeignJournal();
  MemDisk disk;
  PutLog(disk, log_.bytes);
  CrashDisk crash(disk);
  Logger logger;
  ASSERT_EQ(RunWithLogger(disk, crash, logger).status, ExitStatus::kDone);
  saved_ = disk.FileBytes(SavedPath());
  log_records_ = LogRecordsOf(disk.FileBytes("callers").value());

  const std::string old_name = ".logsnip-4242-old-callers-3";
  const std::string old_text = LoggerRecord(0) + testing::Activity() + LoggerRecord(1);
  const PlantedFile old_callers{old_name, Bytes(old_text.begin(), old_text.end()), old_name};
  const std::string journal(kJournalName);
  const PlantedFile aside{journal, foreign, journal + "-unchecked-1"};
  int states = 0;
  int foreign_states = 0;
  for (std::size_t at = 0; at < crash.moments().size(); ++at) {
    const CrashDisk::Moment& moment = crash.moments()[at];
    SCOPED_TRACE("planted at moment " + std::to_string(at + 1) + " (" + moment.after + ")");
    const Logger before = logger.AfterCrash(moment.made);
    std::string torn;
    MemDisk again(AfterCrash(CrashDisk::CrashStates(moment)[0], before, &torn));
    ASSERT_EQ(torn, "");
    std::vector<PlantedFile> planted = {old_callers};
    if (!again.HasFile(journal)) {
      planted.push_back(aside);
      ++foreign_states;
    }
    for (const PlantedFile& file : planted) again.AddFile(file.name, file.bytes);
    ++states;
    CrashDisk again_crash(again);
    Logger again_logger = before;
    const UnattendedResult result = RunWithLogger(again, again_crash, again_logger);
    ASSERT_EQ(Check(again, result, again_logger, planted), "");
  }
  std::cout << "replace crash model, planted, " << GetParam().what << ": " << states << " states, "
            << foreign_states << " with a foreign journal\n";
  EXPECT_GT(foreign_states, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ReplaceCrashTest,
    ::testing::Values(CrashJob{"OutputsWithoutNames", true, "saved.log", ""},
                      CrashJob{"OutputsUnderTemporaryNames", false, "saved.log", ""},
                      CrashJob{"SavedFileInAnotherFolder", true, "a:saved.log", "sub"}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace logsnip
