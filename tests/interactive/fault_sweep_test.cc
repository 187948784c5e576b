// SPDX-License-Identifier: MIT
// The fault sweep: one whole run of a job without faults records every
// disk operation; then each of them, in turn, fails with each disk error.
// Every such run must end as the trap handles that failure (the report of
// the error and the line of the operation's step, or, when the trap was
// already running, the message it was showing followed by the failure
// report), with the CALLERS file and every other file unchanged, no stray
// file, and output files holding exactly the whole records written before
// the fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "errors/error_number.h"
#include "interactive/main_sequence.h"
#include "log/drives.h"
#include "support/callers_log.h"
#include "support/disk_op_lines.h"
#include "support/fake_terminal.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"
#include "support/run_model.h"
#include "support/swept_errors.h"

namespace logsnip {
namespace {

using testing::Activity;
using testing::BlankFiller;
using testing::Bytes;
using testing::Call;
using testing::FirstRecordsOf;
using testing::kSweptErrors;
using testing::RunModel;
using testing::SweptOp;
using testing::TripleZero;
using testing::ZeroFiller;

constexpr std::string_view kOldLog = "an existing file";
constexpr std::string_view kOldNewCallers = "an earlier new CALLERS file";

// 2100 records (134400 bytes): calls, activity, fillers of blanks and of
// zeros, triple-zero records kept (a call follows) and dropped (a filler,
// another triple-zero record, the end of the log follows), and the date
// 12-02-87 twice, the last time at record 1500. Look-aheads cross records
// 1024/1025 and 2048/2049, so that a record file reading the CALLERS file
// in 64 KB pieces would go back to the disk in the copies and the
// look-aheads, and the sweep would cover those reads too.
std::vector<std::string> LongLog() {
  std::vector<std::string> log(2100);
  for (std::size_t i = 0; i < log.size(); ++i) {
    log[i] = (i / 7) % 2 == 0 ? BlankFiller() : ZeroFiller();
  }
  const std::map<int, std::string> records = {
      {1, Call("12-01-87")},    {2, Activity()},          {3, BlankFiller()},
      {4, TripleZero()},        {5, Call("12-01-87")},    {6, TripleZero()},
      {7, ZeroFiller()},        {1024, TripleZero()},     {1025, Call("12-02-87")},
      {1026, Activity(7)},      {1027, TripleZero()},     {1028, TripleZero()},
      {1029, Call("12-02-87")}, {1500, Call("12-02-87")}, {1501, TripleZero()},
      {1502, Call("12-03-87")}, {1503, Activity(2)},      {2048, TripleZero()},
      {2049, Call("12-04-87")}, {2050, Activity(9)},      {2100, TripleZero()}};
  for (const auto& [number, record] : records) log[static_cast<std::size_t>(number - 1)] = record;
  return log;
}

// 15 records with the date 12-02-87 last at record 8.
std::vector<std::string> ShortLog() {
  return {Call("12-01-87"), Activity(), BlankFiller(),    Call("12-01-87"), TripleZero(),
          Call("12-02-87"), Activity(), Call("12-02-87"), TripleZero(),     ZeroFiller(),
          Call("12-03-87"), Activity(), TripleZero(),     TripleZero(),     Call("12-04-87")};
}

// How a job's run ends without faults.
enum class Ends : std::uint8_t {
  kSplit,             // both copies done
  kNewCallersExists,  // the trap's message for "callers.new", then line 480
  kCallersMissing,    // the trap's message for "callers", nothing open
  kDateNotFound,
  kCtrlC,  // in the second copy
};

// A whole run: the operator gives the new CALLERS file's name and an
// existing name, both refused, then "saved.log".
struct SweepJob {
  const char* what;
  std::vector<std::string> log;
  std::string date;
  Ends ends;
  bool callers_present = true;
  bool new_callers_present = false;
  int ctrl_c_after_polls = -1;  // none when negative
  int new_callers_records = 0;  // kCtrlC: records of callers.new written
};

std::vector<SweepJob> Jobs() {
  return {
      {"a split of 2100 records", LongLog(), "12-02-87", Ends::kSplit},
      {"callers.new already there", ShortLog(), "12-02-87", Ends::kNewCallersExists, true, true},
      {"no CALLERS file", {}, "12-02-87", Ends::kCallersMissing, false},
      {"date not found", ShortLog(), "01-01-99", Ends::kDateNotFound},
      // The search takes 8 polls and the first copy 8; the 20th poll, at
      // record 12, takes Ctrl-C, after record 11 was written as record 1.
      {"Ctrl-C in the second copy", ShortLog(), "12-02-87", Ends::kCtrlC, true, false, 19, 1},
  };
}

class JobRun {
 public:
  explicit JobRun(const SweepJob& job) : faulty_(disk_), drives_(faulty_, {}), console_(terminal_) {
    if (job.callers_present) disk_.AddFile("callers", testing::Join(job.log));
    if (job.new_callers_present) disk_.AddFile("callers.new", kOldNewCallers);
    disk_.AddFile("old.log", kOldLog);
    terminal_.Type("x" + job.date + "\rcallers.new\rold.log\rsaved.log\r");
    if (job.ctrl_c_after_polls >= 0) terminal_.PressAfterPolls(job.ctrl_c_after_polls, kBreakKey);
  }

  FaultyDisk& faulty() { return faulty_; }
  const FaultyDisk& faulty() const { return faulty_; }
  const MemDisk& disk() const { return disk_; }
  const Screen& screen() const { return console_.screen(); }

  void Run() { MainSequence(console_, drives_, std::chrono::milliseconds(0)).Run(); }

  // A row of the screen without its trailing blanks.
  std::string Row(int row) const {
    std::string text = screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

 private:
  MemDisk disk_;
  FaultyDisk faulty_;
  Drives drives_;
  FakeTerminal terminal_;
  Console console_;
};

// What a job's fault-free run did, the reference for its faulty runs.
struct CleanRun {
  std::vector<SweptOp> ops;
  Bytes saved;                    // what the saved file holds at the end
  Bytes new_callers;              // and "callers.new"
  std::vector<std::string> rows;  // rows 1 to 25 of the last screen
  int end_row = 0;                // where the cursor ends
};

std::string FaultName(ErrorNumber error, const SweptOp& op, std::string_view how) {
  std::ostringstream name;
  name << ToInt(error) << how << " at " << CallName(op.call) << " " << op.nth << " (" << op.path
       << ", line " << op.line << ")";
  return name.str();
}

class FaultSweepTest : public ::testing::Test {
 protected:
  // Runs `job` without faults, checks its end against the model, and gives
  // each of its disk operations its line.
  CleanRun Clean(const SweepJob& job) {
    CleanRun clean;
    const RunModel model(testing::Join(job.log));
    const int cut = model.CutRecord(job.date);
    JobRun run(job);
    run.Run();
    for (int row = 1; row <= 25; ++row) clean.rows.push_back(run.Row(row));
    clean.end_row = run.screen().row();
    clean.saved = run.disk().FileBytes("saved.log").value_or(Bytes{});
    clean.new_callers = run.disk().FileBytes("callers.new").value_or(Bytes{});
    switch (job.ends) {
      case Ends::kSplit:
        EXPECT_EQ(clean.saved, model.SavedFile(cut));
        EXPECT_EQ(clean.new_callers, model.NewCallersFile(cut));
        break;
      case Ends::kCtrlC:
        EXPECT_EQ(clean.saved, model.SavedFile(cut));
        EXPECT_EQ(clean.new_callers,
                  FirstRecordsOf(model.NewCallersFile(cut),
                                 static_cast<std::size_t>(job.new_callers_records)));
        break;
      case Ends::kNewCallersExists:
        EXPECT_EQ(run.Row(11), "File CALLERS.NEW already exists.  Remove or move the file");
        break;
      case Ends::kCallersMissing:
        EXPECT_EQ(run.Row(22), "File CALLERS file not found.  Make sure it is on default drive");
        break;
      case Ends::kDateNotFound: EXPECT_EQ(run.Row(10), "         DATE NOT FOUND"); break;
    }
    std::string problem;
    clean.ops = OpsWithLines(run.disk().calls(), model.RecordReads(cut), model.callers().size(),
                             "saved.log", job.ends != Ends::kCtrlC, &problem);
    EXPECT_EQ(problem, "");
    return clean;
  }

  // What is wrong with the end of `run` after `error` at `op`, with every
  // close failing afterwards when `closes_fail`; empty when it is right.
  std::string Check(const SweepJob& job, const CleanRun& clean, const JobRun& run,
                    const SweptOp& op, ErrorNumber error, bool closes_fail) const {
    auto before = [&](DiskCall call, std::string_view path) {
      return std::count_if(clean.ops.begin(), clean.ops.end(), [&](const SweptOp& other) {
        return other.index < op.index && other.call == call && (path.empty() || other.path == path);
      });
    };
    std::ostringstream wrong;
    if (run.faulty().InjectedFaults() == 0) wrong << "no fault was injected; ";

    // The screen. A close of the close-all after the trap's message fails
    // while the trap runs: the message stays, the failure report follows.
    std::vector<std::string> rows(25);
    int end_row = 5;
    const bool trap_running = job.ends == Ends::kNewCallersExists && op.call == DiskCall::kClose;
    const std::string_view message = ErrorMessage(error);
    if (trap_running) {
      rows = clean.rows;
      rows[static_cast<std::size_t>(clean.end_row - 1)] = std::string(message) + " in line 480";
      end_row = clean.end_row + 2;
    } else {
      rows[2] = "Error number = " + std::to_string(ToInt(error)) +
                "   Line number = " + std::to_string(op.line);
      // With closes failing, the trap's own close-all fails when a file is
      // open: "callers" once its length was taken, an output file once
      // created, unless a full disk closed it at the failed write.
      const bool full_disk_closed = op.call == DiskCall::kWrite && error == ErrorNumber::kDiskFull;
      const bool any_open =
          before(DiskCall::kSize, "") > 0 ||
          (before(DiskCall::kCreateInFolder, "saved.log") > 0 && !full_disk_closed) ||
          before(DiskCall::kCreateInFolder, "callers.new") > 0;
      if (closes_fail && any_open) {
        rows[4] = "Disk not Ready in line 64050";
        end_row = 7;
      }
    }
    for (int row = 1; row <= 25; ++row) {
      if (run.Row(row) != rows[static_cast<std::size_t>(row - 1)]) {
        wrong << "row " << row << " is \"" << run.Row(row) << "\"; ";
      }
    }
    if (run.screen().row() != end_row || run.screen().column() != 1 ||
        !run.screen().cursor_visible()) {
      wrong << "the cursor ends at " << run.screen().row() << "," << run.screen().column() << "; ";
    }

    // The files.
    std::map<std::string, Bytes> files = {{"old.log", Bytes(kOldLog.begin(), kOldLog.end())}};
    if (job.callers_present) files["callers"] = testing::Join(job.log);
    if (job.new_callers_present) {
      files["callers.new"] = Bytes(kOldNewCallers.begin(), kOldNewCallers.end());
    }
    if (before(DiskCall::kCreateInFolder, "saved.log") > 0) {
      files["saved.log"] = FirstRecordsOf(
          clean.saved, static_cast<std::size_t>(before(DiskCall::kWrite, "saved.log")));
    }
    if (before(DiskCall::kCreateInFolder, "callers.new") > 0) {
      files["callers.new"] = FirstRecordsOf(
          clean.new_callers, static_cast<std::size_t>(before(DiskCall::kWrite, "callers.new")));
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
      names.push_back(name);
      if (run.disk().FileBytes(name) != bytes) {
        wrong << name << " holds " << run.disk().FileBytes(name).value_or(Bytes{}).size()
              << " bytes, not " << bytes.size() << "; ";
      }
    }
    if (run.disk().FileNames(".") != names) wrong << "other files appeared; ";
    if (run.disk().OpenHandleCount() != 0) wrong << "a file was left open; ";
    return wrong.str();
  }

  // Runs `job` once with `inject` applied, checks its end, and counts it.
  template <typename Inject>
  void Sweep(const SweepJob& job, const CleanRun& clean, const SweptOp& op, ErrorNumber error,
             bool closes_fail, std::string_view how, Inject inject) {
    JobRun run(job);
    inject(run.faulty());
    if (closes_fail) run.faulty().FailAt(DiskCall::kClose, 1, ErrorNumber::kDiskNotReady, true);
    run.Run();
    ++injected_;
    const std::string wrong = Check(job, clean, run, op, error, closes_fail);
    if (wrong.empty()) {
      ++right_;
    } else {
      ADD_FAILURE() << job.what << ": " << FaultName(error, op, how) << ": " << wrong;
    }
  }

  int injected_ = 0;
  int right_ = 0;
};

TEST_F(FaultSweepTest, EveryDiskFaultAtEveryOperationEndsAsTheTrapHandlesIt) {
  std::size_t operations = 0;
  std::map<int, int> per_line;
  for (const SweepJob& job : Jobs()) {
    SCOPED_TRACE(job.what);
    const CleanRun clean = Clean(job);
    operations += clean.ops.size();
    for (const SweptOp& op : clean.ops) {
      ++per_line[op.line];
      for (ErrorNumber error : kSweptErrors) {
        Sweep(job, clean, op, error, false, "",
              [&](FaultyDisk& faulty) { faulty.FailAt(op.call, op.nth, error); });
        if (op.call == DiskCall::kWrite) {
          // A disk that fails in the middle of the block: 100 bytes stored.
          Sweep(job, clean, op, error, false, " part way",
                [&](FaultyDisk& faulty) { faulty.FailWritePartWay(op.nth, 100, error); });
        }
      }
    }
  }
  // The lines where the runs must touch the disk, each at least once. The
  // copies' reads (360, 430, 800) reach it only when the first read at 230
  // did not fetch the whole log.
  for (int line : {610, 200, 230, 300, 310, 320, 390, 460, 480}) {
    EXPECT_GT(per_line[line], 0) << "no disk operation at line " << line;
  }
  EXPECT_EQ(right_, injected_);
  std::cout << "fault sweep: " << injected_ << " faults injected at " << operations
            << " disk operations of " << Jobs().size() << " runs, " << right_
            << " ended with the right report\n";
  RecordProperty("faults_injected", injected_);
  RecordProperty("right_reports", right_);
}

TEST_F(FaultSweepTest, AFaultFollowedByFailingClosesEndsWithBothReports) {
  // Every close fails too, as on a drive that went away: the trap's
  // close-all fails while the trap runs, so the failure report follows.
  // The close-all of line 480 is left out: there the first close's
  // failure is the report.
  for (const SweepJob& job : Jobs()) {
    SCOPED_TRACE(job.what);
    const CleanRun clean = Clean(job);
    for (const SweptOp& op : clean.ops) {
      if (op.call == DiskCall::kClose) continue;
      for (ErrorNumber error : kSweptErrors) {
        Sweep(job, clean, op, error, true, ", then closes fail",
              [&](FaultyDisk& faulty) { faulty.FailAt(op.call, op.nth, error); });
      }
    }
  }
  EXPECT_EQ(right_, injected_);
  std::cout << "fault sweep with failing closes: " << injected_ << " double faults injected, "
            << right_ << " ended with the right reports\n";
  RecordProperty("double_faults_injected", injected_);
  RecordProperty("double_fault_right_reports", right_);
}

}  // namespace
}  // namespace logsnip
