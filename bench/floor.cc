// SPDX-License-Identifier: MIT
// logsnip_floor: the file work of a split and nothing else, as the yardstick
// of logsnip's speed. In the current directory it reads "callers" at once,
// finds the cut record (the last record with "on at" and the final date six
// places after it), creates the saved file and "callers.new", and writes
// each kept record with one 128-byte block write, the blocks laid out as
// logsnip lays them out: filler records (64 blanks or 64 zero bytes) are
// left out, and so is a "0  0  0" record unless an "on at" record follows.
//
// With --one-write it gathers each output in memory and writes it with one
// write, the floor of the command-line form; with --durable it also syncs
// each output and then the folder once, as a durable split must.
//
// Usage: logsnip_floor [--after-enter] [--one-write] [--durable] FINAL-DATE SAVED-NAME
// Prints "floor_us=T saved_records=S new_records=N", T the microseconds
// from the start of the work to the last close; exits 1 on any failure.
// With --after-enter it first prints "floor waiting" and waits for a line
// on standard input, so that logsnip_pty_driver can time it from an Enter
// on a terminal to its exit, as it times logsnip.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kRecord = 64;
constexpr std::size_t kBlock = 128;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

// The record `number` (from 1) of `log`, 64 zero bytes past its end.
std::string_view RecordAt(const std::vector<char>& log, std::size_t number) {
  static constexpr std::array<char, kRecord> kZeros{};
  const std::size_t start = (number - 1) * kRecord;
  if (start >= log.size()) return {kZeros.data(), kRecord};
  return {log.data() + start, std::min(kRecord, log.size() - start)};
}

bool IsFiller(std::string_view record) {
  return record.size() == kRecord && (record.find_first_not_of(' ') == std::string_view::npos ||
                                      record.find_first_not_of('\0') == std::string_view::npos);
}

bool Keep(const std::vector<char>& log, std::size_t number) {
  const std::string_view record = RecordAt(log, number);
  if (IsFiller(record)) return false;
  if (record.find("0  0  0") == std::string_view::npos) return true;
  return RecordAt(log, number + 1).find("on at") != std::string_view::npos;
}

// Writes the kept records of `first` to `last` to `fd`, one block write
// each, or all in one write when `one_write`.
std::size_t Copy(const std::vector<char>& log, std::size_t first, std::size_t last, int fd,
                 bool one_write) {
  std::array<char, kBlock> block{};
  // The whole output, made in place: room for every record of the range,
  // so that it never grows.
  std::vector<char> all;
  if (one_write) all.reserve((last - first + 2) / 2 * kBlock);
  std::size_t written = 0;
  for (std::size_t number = first; number <= last; ++number) {
    if (!Keep(log, number)) continue;
    const std::string_view record = RecordAt(log, number);
    const std::size_t half = written % 2 == 0 ? 0 : kRecord;
    if (half == 0) block.fill('\0');
    std::copy(record.begin(), record.end(), block.begin() + static_cast<std::ptrdiff_t>(half));
    const auto offset = static_cast<off_t>(written / 2 * kBlock);
    ++written;
    if (one_write) {
      if (half == 0) all.insert(all.end(), block.begin(), block.end());
      std::copy(record.begin(), record.end(),
                all.end() - static_cast<std::ptrdiff_t>(kBlock - half));
      continue;
    }
    if (pwrite(fd, block.data(), kBlock, offset) != static_cast<ssize_t>(kBlock)) Fail("write");
  }
  if (one_write && !all.empty() &&
      pwrite(fd, all.data(), all.size(), 0) != static_cast<ssize_t>(all.size())) {
    Fail("write");
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  bool after_enter = false;
  bool one_write = false;
  bool durable = false;
  for (; argc > 1 && std::string_view(argv[1]).starts_with("--"); --argc, ++argv) {
    const std::string_view option = argv[1];
    after_enter = after_enter || option == "--after-enter";
    one_write = one_write || option == "--one-write";
    durable = durable || option == "--durable";
  }
  if (argc != 3 || std::strlen(argv[1]) != 8) {
    std::fputs(
        "usage: logsnip_floor [--after-enter] [--one-write] [--durable] FINAL-DATE "
        "SAVED-NAME\n",
        stderr);
    return 2;
  }
  if (after_enter) {
    std::fputs("floor waiting\n", stdout);
    std::fflush(stdout);
    char line = 0;
    while (read(STDIN_FILENO, &line, 1) == 1 && line != '\n') {
    }
  }
  const std::string_view final_date = argv[1];
  const auto start = std::chrono::steady_clock::now();

  const int callers = open("callers", O_RDONLY | O_CLOEXEC);
  if (callers < 0) Fail("callers");
  struct stat status {};
  if (fstat(callers, &status) != 0) Fail("callers");
  std::vector<char> log(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < log.size()) {
    const ssize_t n =
        pread(callers, log.data() + done, log.size() - done, static_cast<off_t>(done));
    if (n <= 0) Fail("read");
    done += static_cast<std::size_t>(n);
  }
  const std::size_t records = (log.size() + kRecord - 1) / kRecord;

  std::size_t cut = 0;
  for (std::size_t number = records; number >= 1 && cut == 0; --number) {
    const std::string_view record = RecordAt(log, number);
    const std::size_t on_at = record.find("on at");
    if (on_at != std::string_view::npos && record.substr(on_at + 6, 8) == final_date) cut = number;
  }
  if (cut == 0) {
    std::fputs("logsnip_floor: date not found\n", stderr);
    return 1;
  }

  const int saved = open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (saved < 0) Fail(argv[2]);
  const int fresh = open("callers.new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fresh < 0) Fail("callers.new");
  const std::size_t saved_records = Copy(log, 1, cut, saved, one_write);
  const std::size_t new_records = Copy(log, cut + 1, records, fresh, one_write);
  if (durable) {
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fsync(saved) != 0 || fsync(fresh) != 0 || folder < 0 || fsync(folder) != 0) Fail("fsync");
    close(folder);
  }
  if (close(saved) != 0 || close(fresh) != 0 || close(callers) != 0) Fail("close");

  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::printf("floor_us=%lld saved_records=%zu new_records=%zu\n",
              static_cast<long long>(elapsed.count()), saved_records, new_records);
  return 0;
}
