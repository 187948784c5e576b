// SPDX-License-Identifier: MIT
// Speed of the command-line form: the built logsnip run as a script runs it
// (logsnip --date D --saved saved.log) on a realistic log of 32767 records
// cut near the middle, next to the physical floor of the same split in the
// same benchmark run: logsnip_floor reading the log once and writing each
// output with one write, with the syncs of both outputs and of the folder
// that a durable split needs (and without them, for comparison). Each
// iteration is one whole process, from spawn to exit; the outputs are
// removed between iterations, untimed. Each reports the page faults of
// its process (`page_faults`, the mean of the iterations). scripts/bench
// prints the times, the ratio and the page faults.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/callers_log.h"

extern char** environ;

namespace logsnip {
namespace {

constexpr int kRecords = 32767;

// A fresh folder holding the log; the current directory while it lives.
class CommandLineFolder {
 public:
  CommandLineFolder()
      : previous_(std::filesystem::current_path()), log_(testing::MakeRealisticLog(kRecords)) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "command_line_bench_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
    std::ofstream("callers", std::ios::binary)
        .write(reinterpret_cast<const char*>(log_.bytes.data()),
               static_cast<std::streamsize>(log_.bytes.size()));
  }
  CommandLineFolder(const CommandLineFolder&) = delete;
  CommandLineFolder& operator=(const CommandLineFolder&) = delete;
  ~CommandLineFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  const std::string& final_date() const { return log_.final_date; }
  void Clean() const {
    std::filesystem::remove(path_ / "saved.log");
    std::filesystem::remove(path_ / "callers.new");
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
  testing::RealisticLog log_;
};

// Runs `arguments` as a process and waits for it; false when it failed.
// `*page_faults` gets the page faults of the process.
bool RunProcess(std::vector<std::string> arguments, long* page_faults) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  *page_faults = usage.ru_minflt + usage.ru_majflt;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename Arguments>
void RunEach(benchmark::State& state, Arguments arguments) {
  CommandLineFolder folder;
  long page_faults = 0;
  for (auto _ : state) {
    long faults = 0;
    if (!RunProcess(arguments(folder.final_date()), &faults)) {
      state.SkipWithError("the process failed");
      return;
    }
    state.PauseTiming();
    page_faults += faults;
    folder.Clean();
    state.ResumeTiming();
  }
  state.counters["page_faults"] =
      benchmark::Counter(static_cast<double>(page_faults), benchmark::Counter::kAvgIterations);
}

void CommandLineSplit(benchmark::State& state) {
  RunEach(state, [](const std::string& date) {
    return std::vector<std::string>{LOGSNIP_BINARY, "--date", date, "--saved", "saved.log"};
  });
}
BENCHMARK(CommandLineSplit)->Unit(benchmark::kMillisecond)->UseRealTime();

void CommandLineFloorDurable(benchmark::State& state) {
  RunEach(state, [](const std::string& date) {
    return std::vector<std::string>{LOGSNIP_FLOOR, "--one-write", "--durable", date, "saved.log"};
  });
}
BENCHMARK(CommandLineFloorDurable)->Unit(benchmark::kMillisecond)->UseRealTime();

void CommandLineFloorWithoutSync(benchmark::State& state) {
  RunEach(state, [](const std::string& date) {
    return std::vector<std::string>{LOGSNIP_FLOOR, "--one-write", date, "saved.log"};
  });
}
BENCHMARK(CommandLineFloorWithoutSync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace logsnip
