// SPDX-License-Identifier: MIT
// Speed of the record files over the host's disk: reading a whole log of
// 32767 records backwards, as the date search does, and writing one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/posix_disk.h"
#include "log/record_file.h"
#include "support/record_file_at.h"

namespace logsnip {
namespace {

// A temporary directory that removes itself.
class TempDir {
 public:
  // mkdtemp overwrites the six X's in place, so it gets the string's own writable buffer; path_
  // then copies the finished name.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "record_bench_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // A copy would name the same directory, and whichever object died first would delete it under
  // the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void ReadAllRecordsBackwards(benchmark::State& state) {
  TempDir dir;
  const std::string path = dir.File("callers");
  {
    std::vector<char> bytes(static_cast<std::size_t>(kMaxRecordNumber) * kRecordLength);
    // The letters repeat every 26 bytes: index 25 gives 'z', index 26 'a' again.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loop opens it.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  PosixDisk disk;
  for (auto _ : state) {
    RecordFile file = testing::OpenForReadingAt(disk, path);
    std::uint64_t sum = 0;
    // Record numbers start at 1, so 1 is the last one read. Adding a byte of each record to a sum
    // handed to DoNotOptimize keeps the reads' results in use.
    for (int number = file.RecordCount(); number >= 1; --number) sum += file.Read(number)[0];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kMaxRecordNumber);
  state.SetBytesProcessed(state.iterations() * kMaxRecordNumber * kRecordLength);
}
BENCHMARK(ReadAllRecordsBackwards)->Unit(benchmark::kMillisecond);

void WriteAllRecordsToANewFile(benchmark::State& state) {
  TempDir dir;
  const std::string path = dir.File("callers.new");
  PosixDisk disk;
  for (auto _ : state) {
    state.PauseTiming();
    // Deletes the previous iteration's file off the clock; in the first iteration there is none,
    // and remove just returns false.
    std::filesystem::remove(path);
    state.ResumeTiming();
    RecordFile file = testing::CreateNewAt(disk, path);
    file.buffer().fill('x');
    for (int number = 1; number <= kMaxRecordNumber; ++number) file.Write(number);
    // Closing inside the timed part counts its cost too.
    file.Close();
  }
  state.SetItemsProcessed(state.iterations() * kMaxRecordNumber);
  state.SetBytesProcessed(state.iterations() * kMaxRecordNumber * kRecordLength);
}
BENCHMARK(WriteAllRecordsToANewFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace logsnip
