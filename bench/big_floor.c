// SPDX-License-Identifier: MIT
// logsnip_big_floor: the file work of a split of a log of any size and
// nothing else, with the fewest reads and writes, as the yardstick of the
// command-line form on a large log. In the current directory it searches
// "callers" from its end, in 1 MiB pieces, for the cut record (the last
// record with "on at" and the final date six places after it), then reads
// the log once from its start in 1 MiB pieces and writes the kept records,
// gathered 1 MiB at a time, into the saved file up to the cut and into
// "callers.new" after it, laid out as logsnip lays them out (64-byte
// records in 128-byte blocks, the last block filled with zero bytes).
// Filler records (64 blanks or 64 zero bytes) are left out, and so is a
// "0  0  0" record unless an "on at" record follows. Then it syncs both
// outputs and the folder. Plain C and plain read, write and fsync calls.
//
// Usage: logsnip_big_floor FINAL-DATE SAVED-NAME
// Prints "floor_us=T saved_records=S new_records=N", T the microseconds
// from the open of the log to the last close; exits 1 on any failure.

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kRecord = 64, kBlock = 128, kPiece = 1 << 20 };

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

// Reads `size` bytes at `offset` of `fd` into `buffer`, all of them.
static void ReadAt(int fd, char* buffer, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, buffer + done, size - done, offset + (off_t)done);
    if (n <= 0) Fail("read");
    done += (size_t)n;
  }
}

// Where `needle` first occurs in the `size` bytes of `record`, or -1.
static long Find(const char* record, size_t size, const char* needle) {
  const size_t length = strlen(needle);
  const char* end = record + size;
  for (const char* at = record; (size_t)(end - at) >= length; ++at) {
    at = memchr(at, needle[0], (size_t)(end - at) - length + 1);
    if (at == NULL) return -1;
    if (memcmp(at, needle, length) == 0) return at - record;
  }
  return -1;
}

static int IsFiller(const char* record, size_t size) {
  if (size != kRecord || (record[0] != ' ' && record[0] != '\0')) return 0;
  size_t blanks = 0;
  size_t zeros = 0;
  for (size_t i = 0; i < kRecord; ++i) {
    blanks += record[i] == ' ';
    zeros += record[i] == '\0';
  }
  return blanks == kRecord || zeros == kRecord;
}

// The last record (from 1) with "on at" and `date` six places after it,
// searched from the end of the `records` records of `fd`; 0 when none.
static size_t FindCut(int fd, off_t log_size, size_t records, const char* date, char* piece) {
  size_t last = records;
  while (last >= 1) {
    const size_t count = last < kPiece / kRecord ? last : kPiece / kRecord;
    const size_t first = last - count + 1;
    const off_t start = (off_t)(first - 1) * kRecord;
    const off_t end = (off_t)last * kRecord < log_size ? (off_t)last * kRecord : log_size;
    ReadAt(fd, piece, (size_t)(end - start), start);
    for (size_t number = last; number >= first; --number) {
      const off_t at = (off_t)(number - first) * kRecord;
      const size_t size = number * kRecord <= (size_t)log_size
                              ? kRecord
                              : (size_t)log_size - (number - 1) * kRecord;
      const char* record = piece + at;
      const long on_at = Find(record, size, "on at");
      if (on_at >= 0 && (size_t)on_at + 14 <= size && memcmp(record + on_at + 6, date, 8) == 0) {
        return number;
      }
    }
    last = first - 1;
  }
  return 0;
}

// An output gathered 1 MiB at a time.
struct Output {
  int fd;
  char* buffer;
  size_t used;
  size_t records;
};

static void Flush(struct Output* output) {
  size_t done = 0;
  while (done < output->used) {
    const ssize_t n = write(output->fd, output->buffer + done, output->used - done);
    if (n <= 0) Fail("write");
    done += (size_t)n;
  }
  output->used = 0;
}

// Adds the `size` bytes of `record` as a 64-byte record.
static void Put(struct Output* output, const char* record, size_t size) {
  if (output->used + kRecord > kPiece) Flush(output);
  memcpy(output->buffer + output->used, record, size);
  memset(output->buffer + output->used + size, 0, kRecord - size);
  output->used += kRecord;
  ++output->records;
}

// Ends an output: the last block filled, the rest written, synced.
static void Finish(struct Output* output) {
  if (output->records % 2 != 0) {
    static const char kZeros[kRecord];
    Put(output, kZeros, kRecord);
    --output->records;
  }
  Flush(output);
  if (fsync(output->fd) != 0) Fail("fsync");
}

int main(int argc, char** argv) {
  if (argc != 3 || strlen(argv[1]) != 8) {
    fputs("usage: logsnip_big_floor FINAL-DATE SAVED-NAME\n", stderr);
    return 2;
  }
  const char* date = argv[1];
  struct timespec started;
  clock_gettime(CLOCK_MONOTONIC, &started);

  const int callers = open("callers", O_RDONLY | O_CLOEXEC);
  if (callers < 0) Fail("callers");
  struct stat status;
  if (fstat(callers, &status) != 0) Fail("callers");
  const off_t log_size = status.st_size;
  const size_t records = (size_t)((log_size + kRecord - 1) / kRecord);
  // The piece read, with room for one record more: the record after the
  // piece's last, which the keep rule looks at.
  char* piece = malloc(kPiece + kRecord);
  char* saved_buffer = malloc(kPiece);
  char* new_buffer = malloc(kPiece);
  if (piece == NULL || saved_buffer == NULL || new_buffer == NULL) Fail("malloc");

  const size_t cut = FindCut(callers, log_size, records, date, piece);
  if (cut == 0) {
    fputs("logsnip_big_floor: date not found\n", stderr);
    return 1;
  }
  struct Output saved = {open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), saved_buffer,
                         0, 0};
  if (saved.fd < 0) Fail(argv[2]);
  struct Output fresh = {open("callers.new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666),
                         new_buffer, 0, 0};
  if (fresh.fd < 0) Fail("callers.new");

  // The one pass: each piece read once, its first record kept from the
  // previous piece's look-ahead.
  size_t number = 1;  // the first record of the piece
  size_t held = 0;    // bytes of the piece already there (the look-ahead record)
  while (number <= records) {
    const off_t start = (off_t)(number - 1) * kRecord + (off_t)held;
    off_t end = (off_t)(number - 1) * kRecord + kPiece + kRecord;
    if (end > log_size) end = log_size;
    ReadAt(callers, piece + held, (size_t)(end - start), start);
    const size_t bytes = held + (size_t)(end - start);
    const size_t whole = bytes / kRecord + (bytes % kRecord != 0);  // records in the piece
    // The records of this piece whose next record is in it too, or the
    // log's last one.
    const size_t decided = end == log_size ? whole : whole - 1;
    for (size_t i = 0; i < decided; ++i) {
      const char* record = piece + i * kRecord;
      const size_t size = (i + 1) * kRecord <= bytes ? kRecord : bytes - i * kRecord;
      if (IsFiller(record, size)) continue;
      if (Find(record, size, "0  0  0") >= 0) {
        const size_t next_size =
            i + 1 < whole ? ((i + 2) * kRecord <= bytes ? kRecord : bytes - (i + 1) * kRecord) : 0;
        if (Find(record + kRecord, next_size, "on at") < 0) continue;
      }
      Put(number + i <= cut ? &saved : &fresh, record, size);
    }
    if (decided == whole) break;
    memcpy(piece, piece + decided * kRecord, kRecord);
    held = kRecord;
    number += decided;
  }
  Finish(&saved);
  Finish(&fresh);
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || fsync(folder) != 0) Fail("fsync");
  if (close(folder) != 0 || close(saved.fd) != 0 || close(fresh.fd) != 0 || close(callers) != 0) {
    Fail("close");
  }

  struct timespec ended;
  clock_gettime(CLOCK_MONOTONIC, &ended);
  const long long elapsed = (long long)(ended.tv_sec - started.tv_sec) * 1000000 +
                            (ended.tv_nsec - started.tv_nsec) / 1000;
  printf("floor_us=%lld saved_records=%zu new_records=%zu\n", elapsed, saved.records,
         fresh.records);
  free(piece);
  free(saved_buffer);
  free(new_buffer);
  return 0;
}
