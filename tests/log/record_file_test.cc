// SPDX-License-Identifier: MIT
#include "log/record_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "errors/error_number.h"
#include "log/posix_disk.h"
#include "support/core_values.h"
#include "support/error_of.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"
#include "support/record_file_at.h"

namespace logsnip {
namespace {

using testing::CreatedNew;
using testing::OpenedForReading;
using testing::ReadOf;

using Bytes = std::vector<std::uint8_t>;

using testing::ErrorOf;

// `length` bytes in which byte i is (i * 7 + i / 251) % 256, so that every
// record of a long file differs from its neighbours.
Bytes Pattern(std::size_t length) {
  // The `i / 251` term breaks the 256-byte period of `i * 7`. Without it record 5 would equal
  // record 1; with it byte 256 is (1792 + 1) % 256 = 1, while byte 0 is 0, so a read from the
  // wrong block shows up.
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) % 256);
  return bytes;
}

// The 64 bytes of record `number` of `file`, zeros past its end.
LogRecord RecordOf(const Bytes& file, int number) {
  // Numbers count from 1. Record 11 of a 650-byte file starts at byte 640, takes the ten bytes
  // left and keeps zeros in the other 54. The bound on `start + i` also lets a number past the end
  // give a record of zeros.
  LogRecord record{};
  std::size_t start = static_cast<std::size_t>(number - 1) * kRecordLength;
  for (std::size_t i = 0; i < record.size() && start + i < file.size(); ++i)
    record[i] = file[start + i];
  return record;
}

LogRecord Filled(std::uint8_t value) {
  LogRecord record;
  record.fill(value);
  return record;
}

// Googletest builds a new fixture for each test, so files and recorded calls do not carry over
// from one test to the next. The disk is a member and therefore outlives the RecordFile objects
// local to a test body.
class RecordFileTest : public ::testing::Test {
 protected:
  RecordFile OpenCallers(std::size_t length) {
    disk_.AddFile("callers", Pattern(length));
    return OpenedForReading(disk_, "callers");
  }
  // A missing file and an empty one both come back as no bytes. A test that must tell them apart
  // asks the disk itself, through `HasFile` or the optional that `FileBytes` returns.
  Bytes Written(const std::string& path) const { return disk_.FileBytes(path).value_or(Bytes{}); }

  MemDisk disk_;
};

// The count is the length divided by 64 and rounded up: 650 bytes are ten whole records and ten
// bytes more, so 11. The length itself is reported unrounded.
TEST_F(RecordFileTest, CountsAPartialLastRecordAsARecord) {
  struct Case {
    std::size_t length;
    int count;
  };
  for (Case c :
       {Case{0, 0}, Case{1, 1}, Case{64, 1}, Case{65, 2}, Case{650, 11}, Case{6400, 100}}) {
    disk_.AddFile("f", Pattern(c.length));
    RecordFile file = OpenedForReading(disk_, "f");
    EXPECT_EQ(file.RecordCount(), c.count) << c.length << " bytes";
    EXPECT_EQ(file.length(), c.length);
  }
}

TEST_F(RecordFileTest, ReadsEachRecordFromItsHalfOfItsBlock) {
  RecordFile file = OpenCallers(6 * 64);
  const Bytes bytes = Pattern(6 * 64);
  // Two 64-byte records share a 128-byte block, odd numbers in its first half and even ones in its
  // second. The order jumps back and forth between blocks and halves, and asks for record 4 again
  // after other records have passed through the buffer.
  for (int number : {4, 1, 6, 3, 2, 5, 4}) {
    EXPECT_EQ(ReadOf(file, number), RecordOf(bytes, number)) << "record " << number;
    // A read also leaves the record in the file's own buffer, the same one a later write would
    // send.
    EXPECT_EQ(file.buffer(), RecordOf(bytes, number));
  }
}

TEST_F(RecordFileTest, ReadsAPartialLastRecordAsItsBytesThenZeros) {
  RecordFile file = OpenCallers(650);
  const Bytes bytes = Pattern(650);
  LogRecord record = ReadOf(file, 11);
  // Ten whole records fill bytes 0 to 639, so record 11 has the ten bytes from 640 on.
  EXPECT_TRUE(std::equal(record.begin(), record.begin() + 10, bytes.begin() + 640));
  EXPECT_TRUE(
      std::all_of(record.begin() + 10, record.end(), [](std::uint8_t b) { return b == 0; }));
  // Going back to record 10 shows that the short read at the end did not disturb the block before
  // it, whose second half is bytes 576 to 639.
  EXPECT_EQ(ReadOf(file, 10), RecordOf(bytes, 10));
}

TEST_F(RecordFileTest, ReadsPastTheEndAsZerosForOddAndEvenRecordCounts) {
  // With three records, record 4 is the missing second half of a block that exists, and record 5
  // starts a block that does not. With four, records 5 and 6 are both halves of a missing block.
  for (int records : {3, 4}) {
    SCOPED_TRACE(std::to_string(records) + " records");
    const std::string name = "f" + std::to_string(records);
    disk_.AddFile(name, Pattern(static_cast<std::size_t>(records) * 64));
    RecordFile file = OpenedForReading(disk_, name);
    EXPECT_EQ(ReadOf(file, records),
              RecordOf(Pattern(static_cast<std::size_t>(records) * 64), records));
    EXPECT_EQ(ReadOf(file, records + 1), LogRecord{});
    EXPECT_EQ(ReadOf(file, records + 2), LogRecord{});
    EXPECT_EQ(ReadOf(file, 32767), LogRecord{});
    // Reading past the end must not make the file look longer, or the record count would grow with
    // the reads.
    EXPECT_EQ(file.length(), static_cast<std::uint64_t>(records) * 64);
  }
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kWrite).empty());
}

// A CALLERS file of six records on the host's disk cut to `length` bytes
// after it was opened and before any of it was read.
class ShrunkFileTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    // `mkdtemp` replaces the six X's in place, so the pattern has to be a writable string;
    // afterwards it holds the name of the directory made.
    std::string pattern = (std::filesystem::temp_directory_path() / "record_file_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  PosixDisk disk_;
  std::filesystem::path dir_;
};

TEST_P(ShrunkFileTest, ReadsAsZerosPastItsNewEnd) {
  const std::size_t length = GetParam();
  const std::string path = (dir_ / "callers").string();
  const Bytes bytes = Pattern(6 * 64);
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes it,
  // so the 384 bytes are in the file before it is opened for reading.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  RecordFile file = OpenedForReading(disk_, path);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(length)), 0);
  // What the cut leaves is the expected content, and `RecordOf` supplies the zeros. For a length
  // of 100, record 1 is whole, record 2 has 36 bytes and 28 zeros, and records 3 to 6 are zeros.
  const Bytes left(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
  // Record 6 comes first because it lies past the new end for each tested length, the longest
  // being 320 bytes or five records. The reads that follow must still find the bytes that are
  // left.
  for (int number : {6, 1, 2, 3, 4, 5}) {
    EXPECT_EQ(ReadOf(file, number), RecordOf(left, number)) << "record " << number;
  }
  // The length and the count stay what they were at the opening.
  EXPECT_EQ(file.length(), 6u * 64);
  EXPECT_EQ(file.RecordCount(), 6);
}

// The cuts fall at the very start, inside record 2, at the end of a block, inside record 4, and
// after record 5, halfway through the last block.
INSTANTIATE_TEST_SUITE_P(Lengths, ShrunkFileTest, ::testing::Values(0, 100, 128, 200, 320),
                         [](const auto& param_info) {
                           // Googletest accepts only letters, digits and underscores in these
                           // names, which is why the unit is joined straight to the number, as in
                           // `100Bytes`.
                           return std::to_string(param_info.param) + "Bytes";
                         });

TEST_F(RecordFileTest, ReadsALongFileCorrectlyAcrossItsReadWindows) {
  // This gives 3001 records, the last with 17 bytes of its own.
  const std::size_t length = 3000 * 64 + 17;
  RecordFile file = OpenCallers(length);
  const Bytes bytes = Pattern(length);
  // Running downwards makes the reads go against the order of the file, from the partial record at
  // its end to record 1. The assertion stops at the first mismatch instead of reporting thousands.
  for (int number = file.RecordCount(); number >= 1; --number) {
    ASSERT_EQ(ReadOf(file, number), RecordOf(bytes, number)) << "record " << number;
  }
  // After record 1 these are two long jumps forward, so what was kept from the start of the file
  // must not be taken for the records asked for.
  ASSERT_EQ(ReadOf(file, 1025), RecordOf(bytes, 1025));
  ASSERT_EQ(ReadOf(file, 3001), RecordOf(bytes, 3001));
}

// Records 1 to `records` written in turn, each filled with its own byte:
// after each write the file ends with the record's block, and an odd count
// leaves the last block's second half zero.
struct WholeBlocksCase {
  // Used as the name of the test case, so it may hold only letters, digits and underscores.
  const char* what;
  int records;
  std::uint8_t first_fill;  // record n is filled with first_fill + n - 1
  std::uint64_t length;     // the file's length after the last write
};

// `WithParamInterface` adds `GetParam` without bringing in a second `Test` base, which
// `TestWithParam` would do next to `RecordFileTest`.
class WholeBlocksTest : public RecordFileTest,
                        public ::testing::WithParamInterface<WholeBlocksCase> {};

TEST_P(WholeBlocksTest, WritingRecordsFromOneGivesWholeBlocks) {
  const WholeBlocksCase& c = GetParam();
  RecordFile file = CreatedNew(disk_, "out");
  for (int number = 1; number <= c.records; ++number) {
    file.buffer() = Filled(static_cast<std::uint8_t>(c.first_fill + number - 1));
    RaiseIfFailed(file.Write(number));
    // The integer division rounds up to whole blocks: records 1 and 2 give 128, record 3 gives 4 /
    // 2 * 128 = 256.
    EXPECT_EQ(file.length(), static_cast<std::uint64_t>((number + 1) / 2 * 128))
        << "after record " << number;
  }
  EXPECT_EQ(file.length(), c.length);
  // The count comes from the length, so the zero half of the last block counts too: after three
  // records the file holds 256 bytes and reports four.
  EXPECT_EQ(file.RecordCount(), static_cast<int>(c.length / 64));
  RaiseIfFailed(file.Close());
  const Bytes written = Written("out");
  ASSERT_EQ(written.size(), c.length);
  for (int number = 1; number <= c.records; ++number) {
    EXPECT_EQ(RecordOf(written, number),
              Filled(static_cast<std::uint8_t>(c.first_fill + number - 1)))
        << "record " << number;
  }
  // After an odd count the file holds one more record than was written, and that one must be zeros
  // rather than a leftover of an earlier buffer.
  if (c.records % 2 == 1) {
    EXPECT_EQ(RecordOf(written, c.records + 1), LogRecord{});
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, WholeBlocksTest,
                         ::testing::Values(WholeBlocksCase{"TwoRecordsGive128Bytes", 2, 'a', 128},
                                           WholeBlocksCase{"ThreeRecordsGive256BytesEndingInZeros",
                                                           3, '1', 256}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(RecordFileTest, EachWriteSendsItsWholeBlockAtOnce) {
  RecordFile file = CreatedNew(disk_, "out");
  for (int number = 1; number <= 5; ++number) {
    file.buffer() = Filled(static_cast<std::uint8_t>(number));
    RaiseIfFailed(file.Write(number));
    // The list grows by one entry for each `Write`, so a record is not held back until its block
    // is full. The size is asserted first because `back()` on an empty list is undefined.
    std::vector<DiskCallRecord> writes = disk_.CallsOf(DiskCall::kWrite, "out");
    ASSERT_EQ(writes.size(), static_cast<std::size_t>(number));
    // Both records of a block are sent to the block's own start: 1 and 2 to offset 0, 3 and 4 to
    // 128, 5 to 256. Writing record 4 therefore sends record 3 again, so the file must still have
    // the right bytes for it.
    EXPECT_EQ(writes.back().offset, static_cast<std::uint64_t>((number - 1) / 2 * 128));
    EXPECT_EQ(writes.back().length, 128u);
    EXPECT_EQ(disk_.FileBytes("out")->size(), static_cast<std::size_t>((number + 1) / 2 * 128));
  }
}

TEST_F(RecordFileTest, WritingASecondHalfKeepsTheFirstAndZeroFillsIt) {
  RecordFile file = CreatedNew(disk_, "out");
  file.buffer() = Filled('b');
  // Record 2 is written to an empty file, so the half before it has no content yet and must reach
  // the disk as zeros.
  RaiseIfFailed(file.Write(2));
  EXPECT_EQ(RecordOf(Written("out"), 1), LogRecord{});
  file.buffer() = Filled('a');
  // The two halves are now rewritten in turn. Each write sends the whole block, so it has to carry
  // the other half along; otherwise the last write would wipe out the 'a' record.
  RaiseIfFailed(file.Write(1));
  file.buffer() = Filled('c');
  RaiseIfFailed(file.Write(2));
  EXPECT_EQ(ReadOf(file, 1), Filled('a'));
  EXPECT_EQ(ReadOf(file, 2), Filled('c'));
  RaiseIfFailed(file.Close());
  EXPECT_EQ(RecordOf(Written("out"), 1), Filled('a'));
  EXPECT_EQ(RecordOf(Written("out"), 2), Filled('c'));
}

TEST_F(RecordFileTest, RefusesRecordNumbersOutsideTheirRange) {
  // One record more than 32767, the highest number accepted for a record that exists. The other
  // file stops exactly at that limit.
  disk_.AddFile("full", Bytes(32768u * 64, 'x'));
  disk_.AddFile("valid", Bytes(32767u * 64, 'x'));
  RecordFile full = OpenedForReading(disk_, "full");
  RecordFile valid = OpenedForReading(disk_, "valid");
  RecordFile out = CreatedNew(disk_, "out");
  disk_.ClearCalls();
  struct Case {
    std::string what;
    std::function<void()> action;
    ErrorNumber error;
  };
  // Zero and negative numbers raise different errors. When reading, 32768 overflows only if the
  // file has such a record; past the end it gives zeros without an error. When writing, 32768
  // overflows even though the file is empty.
  const std::vector<Case> cases = {
      {"read 0", [&] { ReadOf(valid, 0); }, ErrorNumber::kBadRecordNumber},
      {"read -1", [&] { ReadOf(valid, -1); }, ErrorNumber::kIllegalFunctionCall},
      {"read -32768", [&] { ReadOf(valid, -32768); }, ErrorNumber::kIllegalFunctionCall},
      {"read 32768 of 32768 records", [&] { ReadOf(full, 32768); }, ErrorNumber::kOverflow},
      {"read 32767 of 32768 records", [&] { ReadOf(full, 32767); }, ErrorNumber::kNone},
      {"read 32768 of 32767 records", [&] { ReadOf(valid, 32768); }, ErrorNumber::kNone},
      {"read 40000 of 32767 records", [&] { ReadOf(valid, 40000); }, ErrorNumber::kNone},
      {"write 0", [&] { RaiseIfFailed(out.Write(0)); }, ErrorNumber::kBadRecordNumber},
      {"write -1", [&] { RaiseIfFailed(out.Write(-1)); }, ErrorNumber::kIllegalFunctionCall},
      {"write 32768", [&] { RaiseIfFailed(out.Write(32768)); }, ErrorNumber::kOverflow},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.action), c.error) << c.what;
  EXPECT_EQ(ReadOf(valid, 32768), LogRecord{});
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kWrite).empty());
  // A refused number must have no side effects: the file does not grow, no write reaches the disk,
  // and the three files stay open.
  EXPECT_EQ(out.length(), 0u);
  EXPECT_TRUE(full.is_open() && valid.is_open() && out.is_open());
}

TEST_F(RecordFileTest, ADiskFullWriteClosesTheFileAndStoresNothing) {
  FaultyDisk faulty(disk_);
  // One `Write` makes one write call, so the second call is the one for record 2.
  faulty.FailAt(DiskCall::kWrite, 2, ErrorNumber::kDiskFull);
  RecordFile file = CreatedNew(faulty, "out");
  // Creating a file may itself close handles, so the count is taken after the creation. The last
  // check then measures just the closes made from here on.
  const int folder_closes = faulty.CallCount(DiskCall::kClose);
  file.buffer() = Filled('a');
  RaiseIfFailed(file.Write(1));
  file.buffer() = Filled('b');
  EXPECT_EQ(ErrorOf([&] { RaiseIfFailed(file.Write(2)); }), ErrorNumber::kDiskFull);
  // A full disk closes the file as part of the failing `Write`; the caller does not have to call
  // `Close`, though doing so is harmless.
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(disk_.OpenHandleCount(), 0);
  EXPECT_EQ(faulty.InjectedFaults(), 1);
  Bytes expected(128, 0);  // record 1, then the zeros of the failed write's half
  std::fill_n(expected.begin(), 64, 'a');
  EXPECT_EQ(Written("out"), expected);
  EXPECT_TRUE(file.Close().ok());  // already closed: nothing happens
  EXPECT_EQ(faulty.CallCount(DiskCall::kClose), folder_closes + 1);
}

TEST_F(RecordFileTest, AWriteThatFailsPartWayLeavesTheFileAsItWasBeforeTheWrite) {
  struct Case {
    int failing_record;  // the record whose write fails
    std::size_t stored;  // bytes of its block that reach the disk first
    ErrorNumber error;
    std::size_t kept;  // the file's length afterwards
  };
  const std::vector<Case> cases = {
      {3, 40, ErrorNumber::kDiskFull, 128},        // a new block, cut inside record 3
      {3, 100, ErrorNumber::kDiskFull, 128},       // a new block, cut inside record 4's half
      {5, 1, ErrorNumber::kDiskMediaError, 256},   // not a full disk: the file stays open
      {2, 127, ErrorNumber::kDiskNotReady, 128},   // inside the file: its length stays
      {4, 100, ErrorNumber::kDiskFull, 256},       // a second half torn: its old zeros return
      {4, 64, ErrorNumber::kDiskMediaError, 256},  // only the first half rewritten
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("record " + std::to_string(c.failing_record) + ", " + std::to_string(c.stored) +
                 " bytes stored");
    MemDisk disk;
    FaultyDisk faulty(disk);
    // The first argument counts write calls. It can be the record number because the loop below
    // writes the records before it in turn, with one call for each.
    faulty.FailWritePartWay(c.failing_record, c.stored, c.error);
    RecordFile file = CreatedNew(faulty, "out");
    for (int number = 1; number < c.failing_record; ++number) {
      file.buffer() = Filled(static_cast<std::uint8_t>('0' + number));
      RaiseIfFailed(file.Write(number));
    }
    // Taken just before the failing write, as this is the state the file has to return to. For
    // record 4 it is 256 bytes whose last 64 are zeros.
    const Bytes before = disk.FileBytes("out").value();
    file.buffer() = Filled('x');
    EXPECT_EQ(ErrorOf([&] { RaiseIfFailed(file.Write(c.failing_record)); }), c.error);
    const Bytes after = disk.FileBytes("out").value();
    EXPECT_EQ(after.size(), c.kept);
    EXPECT_EQ(after.size() % kBlockLength, 0u);
    // Nothing of the failed record is left: a new block is gone entirely,
    // a block the file held has its old bytes again.
    EXPECT_EQ(after, before);
    // Only a full disk closes the file; after the other errors it stays open and its handle still
    // counts.
    EXPECT_EQ(file.is_open(), c.error != ErrorNumber::kDiskFull);
    EXPECT_EQ(disk.OpenHandleCount(), file.is_open() ? 1 : 0);
    // One cut is made even when the failed write lay inside the file. The recorded offset is the
    // length cut to: 128 for record 3, which would have begun a new block, and 256 for record 4,
    // whose block was already there.
    std::vector<DiskCallRecord> cuts = disk.CallsOf(DiskCall::kTruncate, "out");
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].offset, before.size());
  }
}

TEST_F(RecordFileTest, AFailingCutAfterAFailedWriteRaisesTheWritesOwnError) {
  FaultyDisk faulty(disk_);
  // Two faults are armed: the write for record 3 stops after 64 bytes, and the cut meant to undo
  // it fails as well. The caller must hear of the first, since that is the reason the record was
  // not written.
  faulty.FailWritePartWay(2, 64, ErrorNumber::kDiskFull);
  faulty.FailAt(DiskCall::kTruncate, 1, ErrorNumber::kDiskMediaError);
  RecordFile file = CreatedNew(faulty, "out");
  file.buffer() = Filled('a');
  RaiseIfFailed(file.Write(1));
  // The second write stores the first half of its block and then fails.
  EXPECT_EQ(ErrorOf([&] { RaiseIfFailed(file.Write(3)); }), ErrorNumber::kDiskFull);
  // The cut is tried once and not repeated, and its failure does not keep the file from being
  // closed.
  EXPECT_EQ(faulty.CallCount(DiskCall::kTruncate), 1);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(disk_.OpenHandleCount(), 0);
}

TEST_F(RecordFileTest, OtherWriteFailuresRaiseTheirNumberAndLeaveTheFileOpen) {
  for (ErrorNumber error :
       {ErrorNumber::kDiskWriteProtect, ErrorNumber::kDiskNotReady, ErrorNumber::kDiskMediaError}) {
    SCOPED_TRACE(ToInt(error));
    MemDisk disk;
    FaultyDisk faulty(disk);
    faulty.FailAt(DiskCall::kWrite, 1, error);
    RecordFile file = CreatedNew(faulty, "out");
    file.buffer() = Filled('a');
    EXPECT_EQ(ErrorOf([&] { RaiseIfFailed(file.Write(1)); }), error);
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(file.length(), 0u);
    // The comparison is with an optional, so it also requires that the file still exists; a
    // missing file would not equal an empty one.
    EXPECT_EQ(disk.FileBytes("out"), Bytes{});
    // The fault was set for the first write call alone, so the same call now goes through. The
    // file must be as usable as if the failure had not happened, and record 1 still gives a whole
    // block of 128 bytes.
    RaiseIfFailed(file.Write(1));  // the disk works again
    EXPECT_EQ(disk.FileBytes("out")->size(), 128u);
  }
}

TEST_F(RecordFileTest, AReadFailureRaisesItsNumber) {
  disk_.AddFile("callers", Pattern(640));
  FaultyDisk faulty(disk_);
  faulty.FailAt(DiskCall::kRead, 1, ErrorNumber::kDiskMediaError);
  RecordFile file = OpenedForReading(faulty, "callers");
  EXPECT_EQ(ErrorOf([&] { ReadOf(file, 3); }), ErrorNumber::kDiskMediaError);
  EXPECT_TRUE(file.is_open());
  // The second read must go to the disk again. If the failed one had marked its bytes as held,
  // this would return whatever was in memory instead of record 3.
  EXPECT_EQ(ReadOf(file, 3), RecordOf(Pattern(640), 3));  // nothing false was kept
}

TEST_F(RecordFileTest, OpeningAMissingFileRaisesFileNotFoundAndCreatesNothing) {
  EXPECT_EQ(ErrorOf([&] { OpenedForReading(disk_, "callers"); }), ErrorNumber::kFileNotFound);
  EXPECT_FALSE(disk_.HasFile("callers"));
  // Opening for reading must not fall back to creating the file; the recorded calls show that it
  // was not even tried.
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kCreateInFolder).empty());
}

TEST_F(RecordFileTest, CreatingAnExistingFileRaisesAlreadyExistsAndKeepsIt) {
  disk_.AddFile("saved", Pattern(100));
  EXPECT_EQ(ErrorOf([&] { CreatedNew(disk_, "saved"); }), ErrorNumber::kFileAlreadyExists);
  // Creation must fail before it touches the content: truncating first and then reporting the
  // error would lose the 100 bytes.
  EXPECT_EQ(Written("saved"), Pattern(100));
}

TEST_F(RecordFileTest, ASizeFailureAtOpeningRaisesAndLeavesNothingOpen) {
  disk_.AddFile("callers", Pattern(64));
  FaultyDisk faulty(disk_);
  // The size is asked for while the file is being opened. When that fails the caller gets no
  // RecordFile to close, so the opening has to give back its own handle.
  faulty.FailAt(DiskCall::kSize, 1, ErrorNumber::kDiskNotReady);
  EXPECT_EQ(ErrorOf([&] { OpenedForReading(faulty, "callers"); }), ErrorNumber::kDiskNotReady);
  EXPECT_EQ(disk_.OpenHandleCount(), 0);
}

TEST_F(RecordFileTest, TheCallersFileIsNeverWritten) {
  RecordFile file = OpenCallers(650);
  // Starts at record 12, one past the partial record 11, so that reading zeros beyond the end is
  // covered along with the real records.
  for (int number = file.RecordCount() + 1; number >= 1; --number) ReadOf(file, number);
  // The refusal comes from the RecordFile: the disk records no write call.
  EXPECT_EQ(ErrorOf([&] { RaiseIfFailed(file.Write(1)); }), ErrorNumber::kDiskWriteProtect);
  RaiseIfFailed(file.Close());
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kWrite).empty());
  EXPECT_TRUE(disk_.CallsOf(DiskCall::kCreateInFolder).empty());
  EXPECT_EQ(Written("callers"), Pattern(650));
}

TEST_F(RecordFileTest, ClosingRaisesTheDiskErrorAndTheFileCountsAsClosed) {
  FaultyDisk faulty(disk_);
  RecordFile file = CreatedNew(faulty, "out");
  // The next close is picked by counting from those already made, so the test does not depend on
  // how many the creation needed.
  faulty.FailAt(DiskCall::kClose, faulty.CallCount(DiskCall::kClose) + 1,
                ErrorNumber::kDiskNotReady);
  EXPECT_EQ(ErrorOf([&] { RaiseIfFailed(file.Close()); }), ErrorNumber::kDiskNotReady);
  // A failed close is final. The handle is gone, a second `Close` reports no error, and a read is
  // refused as it would be on a closed file.
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(disk_.OpenHandleCount(), 0);
  EXPECT_EQ(file.Close(), ErrorNumber::kNone);
  EXPECT_EQ(ErrorOf([&] { ReadOf(file, 1); }), ErrorNumber::kIllegalFunctionCall);
}

TEST_F(RecordFileTest, AFileClosesOnceWhenDestroyedOrMoved) {
  {
    RecordFile first = OpenCallers(64);
    RecordFile second = std::move(first);
    // A move hands over the handle, so the source must count as closed; otherwise both destructors
    // would close the same one.
    EXPECT_FALSE(first.is_open());  // NOLINT(bugprone-use-after-move): moved-from state is defined
    EXPECT_TRUE(second.is_open());
    RecordFile third = CreatedNew(disk_, "out");
    // Assigning over an open file has to close what it held, here "out", before taking over
    // "callers". One open handle is left.
    third = std::move(second);
    EXPECT_EQ(disk_.OpenHandleCount(), 1);
    EXPECT_EQ(ReadOf(third, 1), RecordOf(Pattern(64), 1));
  }
  EXPECT_EQ(disk_.OpenHandleCount(), 0);
  // One close was for "out" in the assignment and one for "callers" when `third` went out of
  // scope. The two moved-from objects add none.
  EXPECT_EQ(disk_.FileCloses().size(), 2u);
}

}  // namespace
}  // namespace logsnip

namespace logsnip {
namespace {

// Writes records 1 to `count` of Pattern into `file`, each through the
// record buffer.
void WriteRecords(RecordFile& file, int first, int count) {
  // The pattern is laid out from record 1 whatever `first` is, so a record's content depends on
  // its number alone. It has one record more than needed, so the last one written is not padded
  // with zeros.
  const Bytes pattern = Pattern(static_cast<std::size_t>(first + count) * 64);
  for (int number = first; number < first + count; ++number) {
    file.buffer() = RecordOf(pattern, number);
    RaiseIfFailed(file.Write(number));
  }
}

TEST_F(RecordFileTest, WrittenLengthIsTheLengthOfAFileOfThatManyRecords) {
  // The expected length rounds an odd count up to a whole block: 3 records give 256 bytes and 2047
  // give 1024 * 128 = 131072. No records give an empty file.
  for (int count : {0, 1, 2, 3, 4, 5, 2047}) {
    const std::string path = "each" + std::to_string(count);
    RecordFile file = CreatedNew(disk_, path);
    WriteRecords(file, 1, count);
    RaiseIfFailed(file.Close());
    EXPECT_EQ(Written(path).size(), WrittenLength(count)) << path;
  }
}

// Records `first` to `first + count - 1` of `pattern`, in a buffer of
// their own.
Bytes RecordsOf(const Bytes& pattern, int first, int count) {
  // The caller must see to it that the pattern has `first + count - 1` records, as nothing is
  // checked here. Records 3 and 4 are bytes 128 to 255; a count of 0 gives an empty vector.
  const auto from = pattern.begin() + static_cast<std::ptrdiff_t>(first - 1) * 64;
  return Bytes(from, from + static_cast<std::ptrdiff_t>(count) * 64);
}

TEST_F(RecordFileTest, AppendedRecordsMakeTheFileThatWritesOfEachRecordMake) {
  // Odd and even counts are paired because an append after an odd count must fill the zero half of
  // the last block. For 1+2 the file goes from 128 to 256 bytes and record 2 replaces those zeros.
  for (int written : {0, 1, 2, 3}) {
    for (int count : {0, 1, 2, 3, 2047}) {
      const std::string name = std::to_string(written) + "+" + std::to_string(count);
      SCOPED_TRACE(name);
      const Bytes pattern = Pattern(static_cast<std::size_t>(written + count) * 64);
      {
        RecordFile each = CreatedNew(disk_, "each" + name);
        WriteRecords(each, 1, written + count);
      }
      RecordFile file = CreatedNew(disk_, "appended" + name);
      Bytes before = RecordsOf(pattern, 1, written);
      RaiseIfFailed(file.AppendRecords(0, before));
      // Forgets the write of the first append, so that the count below belongs to the second one.
      disk_.ClearCalls();
      Bytes records = RecordsOf(pattern, written + 1, count);
      RaiseIfFailed(file.AppendRecords(written, records));
      // The vector is passed as a changeable object, so this holds the call to leaving both its
      // size and its bytes as they were.
      EXPECT_EQ(records, RecordsOf(pattern, written + 1, count)) << "given back as it was";
      // However many records there are, they go out in a single write; an empty append does not
      // call the disk at all for writing.
      EXPECT_EQ(disk_.CallsOf(DiskCall::kWrite, "appended" + name).size(), count == 0 ? 0u : 1u);
      EXPECT_EQ(file.length(), WrittenLength(written + count));
      EXPECT_EQ(Written("appended" + name), Written("each" + name));
    }
  }
}

TEST_F(RecordFileTest, AFailedAppendCutsTheFileBackToItsWrittenRecords) {
  struct Case {
    int written;
    int count;
  };
  // Even and odd counts before, even and odd ends (a zero half in the write).
  const Case cases[] = {{2, 2}, {2, 3}, {3, 1}, {3, 2}};
  for (const Case& c : cases) {
    // The write stops before its first byte, after 40 bytes or after 100, so the torn part may end
    // within different records.
    for (std::size_t stored : {std::size_t{0}, std::size_t{40}, std::size_t{100}}) {
      for (ErrorNumber error : {ErrorNumber::kDiskFull, ErrorNumber::kDiskMediaError}) {
        SCOPED_TRACE(std::to_string(c.written) + "+" + std::to_string(c.count) + ", " +
                     std::to_string(stored) + " bytes stored, error " +
                     std::to_string(ToInt(error)));
        const Bytes pattern = Pattern(static_cast<std::size_t>(c.written + c.count) * 64);
        MemDisk disk;
        FaultyDisk faulty(disk);
        {
          // The reference file is written straight to the inner disk, so its calls do not count
          // towards the faulty disk's write number.
          RecordFile each = CreatedNew(disk, "each");
          WriteRecords(each, 1, c.written);
        }
        RecordFile file = CreatedNew(faulty, "out");
        Bytes before = RecordsOf(pattern, 1, c.written);
        RaiseIfFailed(file.AppendRecords(0, before));
        // Picks the next write, which is the append under test; the one that stored the first
        // records has been counted already.
        faulty.FailWritePartWay(faulty.CallCount(DiskCall::kWrite) + 1, stored, error);
        Bytes records = RecordsOf(pattern, c.written + 1, c.count);
        EXPECT_EQ(ErrorOf([&] { RaiseIfFailed(file.AppendRecords(c.written, records)); }), error);
        EXPECT_EQ(records, RecordsOf(pattern, c.written + 1, c.count));
        // After the failure the file must be byte for byte what single writes of the first records
        // give. With three written that includes the 64 zeros of the fourth, even if the torn
        // write had covered them.
        EXPECT_EQ(disk.FileBytes("out"), disk.FileBytes("each"));
        EXPECT_EQ(file.is_open(), error != ErrorNumber::kDiskFull);
        // With the file still open, the same vector can be passed again with the same count, which
        // works only if the length was put back and the vector was left intact.
        if (file.is_open()) {
          EXPECT_EQ(file.length(), WrittenLength(c.written));
          RaiseIfFailed(file.AppendRecords(c.written, records));
          EXPECT_EQ(disk.FileBytes("out")->size(), WrittenLength(c.written + c.count));
        }
      }
    }
  }
}

TEST_F(RecordFileTest, AppendedRecordsMustBeWholeAndFollowTheWrittenOnes) {
  const Bytes pattern = Pattern(4 * 64);
  const Bytes two = RecordsOf(pattern, 1, 2);
  struct Case {
    const char* what;
    std::int64_t written;
    Bytes records;
    ErrorNumber error;
  };
  // The file holds two records, 128 bytes, before each case. One hundred bytes are not a multiple
  // of 64, and counts of 4, 0 and -1 do not match that length. A length of 128 fits one record as
  // well as two, so the length alone does not give the count.
  const Case cases[] = {
      {"a part of a record", 2, Bytes(pattern.begin(), pattern.begin() + 100),
       ErrorNumber::kIllegalFunctionCall},
      {"more records written than the file holds", 4, two, ErrorNumber::kIllegalFunctionCall},
      {"fewer records written than the file holds", 0, two, ErrorNumber::kIllegalFunctionCall},
      {"a negative count written", -1, two, ErrorNumber::kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    RecordFile file = CreatedNew(disk_, c.what);
    Bytes first = two;
    RaiseIfFailed(file.AppendRecords(0, first));
    Bytes records = c.records;
    EXPECT_EQ(ErrorOf([&] { RaiseIfFailed(file.AppendRecords(c.written, records)); }), c.error)
        << c.what;
    // A refused append must leave the two records exactly as they were.
    EXPECT_EQ(Written(c.what), two) << c.what;
  }
  RecordFile callers = OpenCallers(4 * 64);
  Bytes records = two;
  // The count matches and the records are whole, so the only thing left to refuse is that the file
  // was opened for reading.
  EXPECT_EQ(ErrorOf([&] { RaiseIfFailed(callers.AppendRecords(4, records)); }),
            ErrorNumber::kDiskWriteProtect);
  EXPECT_EQ(Written("callers"), pattern);
}

TEST_F(RecordFileTest, AReadFileSeesTheRecordsAppendedOnceItsLengthIsTakenAgain) {
  RecordFile file = OpenCallers(2 * 64);
  // Reading past the end first matters: the zeros given here must not be returned for record 3
  // once the file has grown.
  EXPECT_EQ(ReadOf(file, 3), LogRecord{});
  disk_.AppendToFile("callers", Pattern(3 * 64));
  // Growth made outside this object stays unseen until `RefreshLength`, so the count does not
  // change between two reads by itself.
  EXPECT_EQ(file.RecordCount(), 2);
  RaiseIfFailed(file.RefreshLength());
  EXPECT_EQ(file.RecordCount(), 5);
  // The file had ended on a whole record, so its record 3 is the first of the three appended.
  EXPECT_EQ(ReadOf(file, 3), RecordOf(Pattern(3 * 64), 1));
}

}  // namespace
}  // namespace logsnip
