// SPDX-License-Identifier: MIT
// Whole or nothing, for the command-line form: a fault-free run of each job
// records its disk calls; then each of them, in turn, fails with each disk
// error (writes also torn part way). Every such run must end with status
// 5 and one message naming the error, the CALLERS file untouched, no file
// left open, and no file but the originals: no temporary file, no output.
// Before the first exchange no journal stays either. Only a fault after
// callers was exchanged leaves the outputs, whole, since by then the saved
// file holds what callers no longer does: it ends with status 6, the
// journal stays, and so may the old callers under its name of the job's
// own; the same command run again without faults ends with status 0 and
// the files of the clean run. A failed close, which comes after the outputs are
// synced and published, loses nothing. A signal at each point where the
// job looks for one leaves nothing either.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command_line/unattended_run.h"
#include "log/drives.h"
#include "support/callers_log.h"
#include "support/disk_op_lines.h"
#include "support/fake_processes.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"
#include "support/swept_errors.h"

namespace logsnip {
namespace {

using testing::Activity;
using testing::BlankFiller;
using testing::Bytes;
using testing::Call;
using testing::Join;
using testing::kSweptErrors;
using testing::TripleZero;
using testing::ZeroFiller;

constexpr std::string_view kOldLog = "an existing file";

// 2100 records: calls of 12-01-87 to 12-04-87 with activity, fillers and
// triple-zero records; the last call of 12-02-87 is record 1500.
std::vector<std::string> LongLog() {
  std::vector<std::string> log;
  for (int i = 1; i <= 2100; ++i) {
    const int day = i <= 700 ? 1 : i <= 1500 ? 2 : 3;
    switch (i % 6) {
      case 0: log.push_back(TripleZero()); break;
      case 1: log.push_back(i % 12 == 1 ? BlankFiller() : ZeroFiller()); break;
      case 2: log.push_back(Activity(i % 9)); break;
      default: log.push_back(Call("12-0" + std::to_string(day) + "-87")); break;
    }
  }
  log[1499] = Call("12-02-87");
  return log;
}

struct SweepJob {
  const char* what;
  bool replace;
  std::string saved = "saved.log";
};

class UnattendedSweepTest : public ::testing::Test {
 protected:
  // One run of `job`; `inject` sets up the faults, `signal_after` (when
  // positive) makes the job's look for a signal find SIGTERM at that look.
  struct Run {
    MemDisk disk;
    FaultyDisk faulty{disk};
    UnattendedResult result;
    bool terminated = false;  // the job came back stopped by SIGTERM
    int signal_looks = 0;
  };

  template <typename Inject>
  void RunJob(const SweepJob& job, Run& run, Inject inject, int signal_after = 0,
              bool again = false) {
    if (!again) {
      run.disk.AddDirectory("sub");
      run.disk.AddFile("callers", Join(LongLog()));
      run.disk.AddFile("old.log", kOldLog);
    }
    inject(run.faulty);
    DriveDirectories directories;
    directories[1] = "sub";  // A:
    Drives drives(run.faulty, directories);
    UnattendedOptions options;
    EXPECT_TRUE(CheckSplit("12-02-87", false, job.saved, &options));
    options.replace = job.replace;
    StderrProgress progress(stderr, false, job.saved, [&] {
      ++run.signal_looks;
      return run.signal_looks == signal_after ? SIGTERM : 0;
    });
    FakeProcesses processes(run.disk);
    run.result = RunUnattended(options, drives, processes, progress, std::chrono::milliseconds(0));
    run.terminated = run.result.stopped_by == SIGTERM;
  }

  // What is wrong with the files of `run`: `whole` the outputs of the
  // clean run, else only the originals; with `old_kept`, the journal and
  // the old callers under its name of the job's own may stay beside them.
  // Empty when right.
  static std::string CheckFiles(const Run& run, const Run& clean, bool whole,
                                bool old_kept = false) {
    std::ostringstream wrong;
    for (const std::string dir : {".", "sub"}) {
      std::vector<std::string> expected = clean.disk.FileNames(dir);
      if (!whole) {
        expected.clear();
        if (std::string(dir) == ".") expected = {"callers", "old.log"};
      }
      std::vector<std::string> names = run.disk.FileNames(dir);
      if (old_kept) {
        std::erase_if(names, [&](const std::string& name) {
          return std::string(dir) == "." &&
                 (name == ".logsnip-journal" ||
                  (name.starts_with(".logsnip-") && !name.ends_with(".tmp") &&
                   run.disk.FileBytes(name) == Join(LongLog())));
        });
      }
      if (names != expected) {
        wrong << "the files of " << dir << " are "
              << ::testing::PrintToString(run.disk.FileNames(dir)) << "; ";
        continue;
      }
      for (const std::string& name : expected) {
        const std::string path = std::string(dir) == "." ? name : std::string(dir) + "/" + name;
        const std::optional<Bytes> want =
            whole || name != "callers" ? clean.disk.FileBytes(path) : Join(LongLog());
        const std::optional<Bytes> have = run.disk.FileBytes(path);
        if (name == "callers" && !whole && have != Join(LongLog())) wrong << "callers changed; ";
        if (name != "callers" && have != want) wrong << path << " differs; ";
      }
    }
    if (run.disk.OpenHandleCount() != 0) wrong << "a file was left open; ";
    return wrong.str();
  }
};

TEST_F(UnattendedSweepTest, EveryDiskFaultLeavesNothingButTheOriginals) {
  int injected = 0;
  int right = 0;
  int operations = 0;
  for (const SweepJob& job :
       {SweepJob{"a split", false}, SweepJob{"a split and replace", true},
        SweepJob{"a split with the saved file on drive A", false, "a:saved.log"}}) {
    SCOPED_TRACE(job.what);
    Run clean;
    RunJob(job, clean, [](FaultyDisk&) {});
    ASSERT_EQ(clean.result.status, ExitStatus::kDone) << clean.result.message;
    const std::vector<DiskCallRecord>& calls = clean.disk.calls();
    const auto replace_at = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
      return call.call == DiskCall::kExchangeInFolder;
    });
    std::array<int, kDiskCallKinds> counts{};
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const DiskCall call = calls[i].call;
      const int nth = ++counts[static_cast<std::size_t>(call)];
      ++operations;
      const bool after_replace =
          calls.begin() + static_cast<std::ptrdiff_t>(i) > replace_at && replace_at != calls.end();
      for (ErrorNumber error : kSweptErrors) {
        for (bool torn : {false, true}) {
          if (torn && call != DiskCall::kWrite) continue;
          Run run;
          RunJob(job, run, [&](FaultyDisk& faulty) {
            if (torn) {
              faulty.FailWritePartWay(nth, 100, error);
            } else {
              faulty.FailAt(call, nth, error);
            }
          });
          ++injected;
          std::ostringstream wrong;
          const bool harmless = call == DiskCall::kClose;
          const ExitStatus status = harmless        ? ExitStatus::kDone
                                    : after_replace ? ExitStatus::kReplacedButFailed
                                                    : ExitStatus::kFailure;
          if (run.result.status != status) {
            wrong << "status " << ToInt(run.result.status) << " (" << run.result.message << "); ";
          }
          // The error table's number ends the message, or comes before what
          // the system said and a hint, or (after the replace) before where
          // the late records are kept.
          const std::string number = "(error " + std::to_string(ToInt(error)) + ")";
          const std::string_view start =
              after_replace ? "logsnip: callers: was replaced, but " : "logsnip: ";
          const std::string& message = run.result.message;
          const std::size_t at = message.find(number);
          const std::string after =
              at == std::string::npos ? "" : message.substr(at + number.size());
          if (!harmless &&
              (!message.starts_with(start) || !message.ends_with("\n") || at == std::string::npos ||
               (after != "\n" && !after.starts_with(": ") && !after.starts_with("; ")))) {
            wrong << "message \"" << run.result.message << "\"; ";
          }
          wrong << CheckFiles(run, clean, harmless || after_replace, after_replace);
          if (!after_replace && run.disk.HasFile(".logsnip-journal")) wrong << "a journal stays; ";
          if (after_replace && !harmless) {
            // The journal stays, and the same command finishes the job;
            // where the journal's name was gone already (the last sync
            // failed), the job was done, and the same command finds nothing
            // left to cut.
            const ExitStatus again = run.disk.HasFile(".logsnip-journal")
                                         ? ExitStatus::kDone
                                         : ExitStatus::kDateNotFound;
            if (again == ExitStatus::kDateNotFound &&
                run.result.message.find("are in callers") == std::string::npos) {
              wrong << "no journal stays; ";
            }
            RunJob(
                job, run, [](FaultyDisk&) {}, 0, true);
            if (run.result.status != again) {
              wrong << "run again: status " << ToInt(run.result.status) << " ("
                    << run.result.message << "); ";
            }
            wrong << CheckFiles(run, clean, true);
          }
          if (wrong.str().empty()) {
            ++right;
          } else {
            ADD_FAILURE() << ToInt(error) << (torn ? " torn" : "") << " at " << CallName(call)
                          << " " << nth << " (" << calls[i].path << "): " << wrong.str();
          }
        }
      }
    }
  }
  EXPECT_EQ(right, injected);
  std::cout << "command-line fault sweep: " << injected << " faults injected at " << operations
            << " disk operations of 3 runs, " << right << " left whole files or none\n";
  RecordProperty("command_line_faults_injected", injected);
}

TEST_F(UnattendedSweepTest, ASignalAtEveryLookLeavesNothingButTheOriginals) {
  for (const SweepJob& job : {SweepJob{"a split", false}, SweepJob{"a split and replace", true}}) {
    SCOPED_TRACE(job.what);
    Run clean;
    RunJob(job, clean, [](FaultyDisk&) {});
    ASSERT_EQ(clean.result.status, ExitStatus::kDone);
    // The search looks at each record from 2100 down to 1500, the copies at
    // each of the 2100 records, then the job before creating and before
    // publishing; a replace looks again while it catches up.
    ASSERT_GE(clean.signal_looks, 601 + 2100 + 2);
    // The first and last looks of the job and every 50th between them:
    // the search, both copies, and every phase boundary.
    std::vector<int> looks;
    for (int look = 1; look <= clean.signal_looks; ++look) {
      if (look <= 10 || look > clean.signal_looks - 10 || look % 50 == 0) looks.push_back(look);
    }
    for (int look : looks) {
      Run run;
      RunJob(
          job, run, [](FaultyDisk&) {}, look);
      ASSERT_TRUE(run.terminated) << "look " << look;
      const std::string wrong = CheckFiles(run, clean, false);
      ASSERT_EQ(wrong, "") << "look " << look;
    }
  }
}

}  // namespace
}  // namespace logsnip
