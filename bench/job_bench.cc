// SPDX-License-Identifier: MIT
// Speed of the job itself, in process: the date search, the split and the
// whole run over the in-memory disk, with a console whose terminal draws
// nothing, for logs of 1000, 8000 and 32767 records. Reports the time per
// record, which should not grow with the log.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>

#include "console/console.h"
#include "errors/step_runner.h"
#include "interactive/console_search.h"
#include "interactive/console_split.h"
#include "interactive/main_sequence.h"
#include "log/callers_names.h"
#include "log/date_check.h"
#include "log/date_search.h"
#include "log/drives.h"
#include "log/log_split.h"
#include "log/name_field.h"
#include "log/open_files.h"
#include "log/record_file.h"
#include "support/callers_log.h"
#include "support/mem_disk.h"
#include "support/null_terminal.h"
#include "support/record_file_at.h"

namespace logsnip {
namespace {

constexpr std::string_view kSavedName = "saved.log";

// The error trap's answers that a search and a split meet on their way:
// "callers.new" found absent at line 300. Anything else is a fault of the
// benchmark, which stops it.
class BenchFailures final : public FailureHandler {
 public:
  Continuation TakeFailure(Line line, ErrorNumber number) override {
    if (line == Line::k300 && number == ErrorNumber::kFileNotFound) return Continuation::kNextStep;
    failed_ = true;
    return Continuation::kNextStep;
  }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

void AddLog(MemDisk& disk, const testing::RealisticLog& log) {
  disk.AddFile("callers", log.bytes);
}

void RemoveOutputs(MemDisk& disk) {
  disk.RemoveFile(std::string(kSavedName));
  disk.RemoveFile(std::string(kNewCallersName));
  disk.ClearCalls();
}

// Items per second, and the time per record (in seconds, shown with an SI
// prefix: "52n" is 52 ns).
void ReportPerRecord(benchmark::State& state, int records_per_run) {
  state.SetItemsProcessed(state.iterations() * records_per_run);
  state.counters["per_record"] = benchmark::Counter(
      records_per_run, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The search from the last record back to the cut near the middle.
void SearchToTheMiddle(benchmark::State& state) {
  const testing::RealisticLog log = testing::MakeRealisticLog(static_cast<int>(state.range(0)));
  MemDisk disk;
  AddLog(disk, log);
  NullTerminal terminal;
  Console console(terminal);
  BenchFailures failures;
  StepRunner steps(failures);
  RecordFile callers = testing::OpenForReadingAt(disk, "callers");
  const FinalDate final_date = CheckFinalDate(steps, log.final_date).value();
  for (auto _ : state) {
    const SearchResult result =
        SearchForDate(console, steps, callers, callers.RecordCount(), final_date);
    if (result.outcome != SearchResult::Outcome::kFound || result.cut_record != log.cut_record) {
      state.SkipWithError("the search did not find the cut record");
      return;
    }
  }
  ReportPerRecord(state, log.records - log.cut_record + 1);
}

// Both copies of the split at the cut near the middle: every record read.
void SplitAtTheMiddle(benchmark::State& state) {
  const testing::RealisticLog log = testing::MakeRealisticLog(static_cast<int>(state.range(0)));
  MemDisk disk;
  AddLog(disk, log);
  Drives drives(disk, {});
  NullTerminal terminal;
  Console console(terminal);
  BenchFailures failures;
  StepRunner steps(failures);
  const NameField saved_name = ParseNameField(kSavedName);
  for (auto _ : state) {
    OpenFiles files;
    files.Put(OpenFiles::kCallers, testing::OpenForReadingAt(disk, "callers"));
    SplitLog(console, steps, drives, files,
             {.saved_name = saved_name, .record_count = log.records, .cut_record = log.cut_record});
    files.CloseAll();
    state.PauseTiming();
    RemoveOutputs(disk);
    state.ResumeTiming();
    if (failures.failed()) {
      state.SkipWithError("the split failed");
      return;
    }
  }
  ReportPerRecord(state, log.records);
}

// The whole run from the banner to the program end, the entries answered
// at once: the search to the middle and the split.
void WholeRunToTheMiddle(benchmark::State& state) {
  const testing::RealisticLog log = testing::MakeRealisticLog(static_cast<int>(state.range(0)));
  MemDisk disk;
  AddLog(disk, log);
  const std::string answers = "x" + log.final_date + "\r" + std::string(kSavedName) + "\r";
  for (auto _ : state) {
    NullTerminal terminal(answers);
    Console console(terminal);
    Drives drives(disk, {});
    MainSequence(console, drives, std::chrono::milliseconds(0)).Run();
    state.PauseTiming();
    const bool split = disk.HasFile(std::string(kNewCallersName));
    RemoveOutputs(disk);
    state.ResumeTiming();
    if (!split) {
      state.SkipWithError("the run made no split");
      return;
    }
  }
  // Records read by the search, then by the two copies.
  ReportPerRecord(state, (log.records - log.cut_record + 1) + log.records);
}

BENCHMARK(SearchToTheMiddle)->Arg(1000)->Arg(8000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(SplitAtTheMiddle)->Arg(1000)->Arg(8000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeRunToTheMiddle)->Arg(1000)->Arg(8000)->Arg(32767)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace logsnip
