// SPDX-License-Identifier: MIT
// Speed of whole runs: the search and the split of a log of 32767 records
// over the host's disk, and what the terminal receives while they run.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/console.h"
#include "interactive/main_sequence.h"
#include "log/callers_names.h"
#include "log/drives.h"
#include "log/posix_disk.h"
#include "support/callers_log.h"
#include "support/null_terminal.h"
#include "sync_free_disk.h"
#include "terminal/posix_terminal.h"
#include "terminal/terminfo.h"

namespace logsnip {
namespace {

constexpr int kRecords = 32767;

// A log of kRecords records: a call of 01-01-87 first, then calls of
// 01-02-87, so that the search runs through the whole log and the split
// copies one record into the saved file and the rest into the new one.
testing::Bytes LogBytes() {
  std::vector<std::string> records;
  for (int i = 0; i < kRecords; ++i) {
    records.push_back(testing::Call(i == 0 ? "01-01-87" : "01-02-87", "A CALLER", "10:00"));
  }
  return testing::Join(records);
}

// The current directory moved to a fresh temporary one holding the CALLERS
// file.
class LogDirectory {
 public:
  LogDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "run_bench_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
    const testing::Bytes bytes = LogBytes();
    std::ofstream(std::string(kCallersName), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  LogDirectory(const LogDirectory&) = delete;
  LogDirectory& operator=(const LogDirectory&) = delete;
  ~LogDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  // Removes what a run wrote.
  void Clean() const {
    std::filesystem::remove(path_ / "saved.log");
    std::filesystem::remove(path_ / kNewCallersName);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The answers of a whole run: a key, the final date, the saved file name.
constexpr std::string_view kAnswers = "x01-01-87\rsaved.log\r";

// Runs the whole job once per iteration, drawing on `display` if given,
// over the host's disk, with the outputs made durable unless `sync_free`.
void RunWholeJobs(benchmark::State& state, Terminal* display, bool sync_free = false) {
  LogDirectory directory;
  PosixDisk posix_disk;
  SyncFreeDisk sync_free_disk(posix_disk);
  Disk& disk = sync_free ? static_cast<Disk&>(sync_free_disk) : posix_disk;
  for (auto _ : state) {
    NullTerminal terminal(kAnswers);
    if (display != nullptr) terminal.DrawOn(*display);
    Console console(terminal);
    Drives drives(disk, {});
    MainSequence(console, drives, std::chrono::milliseconds(0)).Run();
    state.PauseTiming();
    directory.Clean();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords * 2);  // searched, then copied
}

// The search through all records and both copies, without a terminal.
void WholeRunOverTheHostDisk(benchmark::State& state) {
  RunWholeJobs(state, nullptr);
}
BENCHMARK(WholeRunOverTheHostDisk)->Unit(benchmark::kMillisecond);

// The same runs with the syncs of the outputs and their folder left out:
// the difference to WholeRunOverTheHostDisk is the cost of durability.
void WholeRunOverTheHostDiskWithoutSync(benchmark::State& state) {
  RunWholeJobs(state, nullptr, true);
}
BENCHMARK(WholeRunOverTheHostDiskWithoutSync)->Unit(benchmark::kMillisecond);

// The same runs drawn on a real pseudo-terminal, whose other end a thread
// drains: counts the frames and bytes that the terminal receives per run.
void WholeRunOnAPseudoTerminal(benchmark::State& state) {
  int controller = -1;
  int device = -1;
  winsize size{25, 80, 0, 0};
  if (openpty(&controller, &device, nullptr, nullptr, &size) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::atomic<long> bytes{0};
  std::atomic<long> frames{0};
  std::thread drain([&] {
    char buffer[4096];
    const std::string_view hide_cursor = "\x1b[?25l";  // each frame starts with it
    for (ssize_t n; (n = read(controller, buffer, sizeof buffer)) > 0;) {
      bytes += n;
      for (std::string_view rest(buffer, static_cast<std::size_t>(n));;) {
        std::size_t at = rest.find(hide_cursor);
        if (at == std::string_view::npos) break;
        ++frames;
        rest.remove_prefix(at + hide_cursor.size());
      }
    }
  });
  {
    PosixTerminal terminal(127, device, device,
                           {.sequences = ReadControlSequences("xterm-256color")});
    RunWholeJobs(state, &terminal);
  }
  close(device);  // the drain thread reads the end of its input
  drain.join();
  close(controller);
  state.counters["frames_per_run"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["bytes_per_run"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(WholeRunOnAPseudoTerminal)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace logsnip
