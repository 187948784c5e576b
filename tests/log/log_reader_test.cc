// SPDX-License-Identifier: MIT
// The reader of a log of any size: which pieces it reads for each way of
// going through the log, and what a record past the end or a failed read
// gives.
#include "log/log_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/callers_log.h"
#include "support/faulty_disk.h"
#include "support/mem_disk.h"

namespace logsnip {
namespace {

using testing::Bytes;
using testing::Join;
using testing::Record;

enum class Way : std::uint8_t { kForward, kBackward, kEitherWay };

// Reads of records one after another, and the pieces (offset, length)
// that a reader of 256-byte pieces asks the disk for, over a log of ten
// records and `extra` bytes of an eleventh.
struct PieceCase {
  const char* what;
  std::size_t extra;
  std::vector<std::pair<Way, std::int64_t>> reads;
  std::vector<std::pair<std::uint64_t, std::size_t>> pieces;
};

void PrintTo(const PieceCase& c, std::ostream* out) {
  *out << c.what;
}

class LogReaderPieceTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(LogReaderPieceTest, ReadsThePiecesItsWayCallsForAndGivesEachRecord) {
  const PieceCase& c = GetParam();
  std::vector<std::string> records;
  for (int i = 1; i <= 10; ++i) records.push_back(Record("r" + std::to_string(i)));
  Bytes log = Join(records);
  log.insert(log.end(), c.extra, 'x');
  MemDisk disk;
  disk.AddFile("callers", log);
  FileHandle folder = -1;
  FileHandle handle = -1;
  ASSERT_TRUE(disk.OpenFolder(".", &folder).ok());
  ASSERT_TRUE(disk.OpenInFolder(folder, "callers", OpenIntent::kRead, &handle).ok());
  LogReader reader(disk, handle, log.size(), 256);
  for (const auto& [way, number] : c.reads) {
    LogRecord record;
    record.fill(0xFF);
    SystemFailure failure;
    if (way == Way::kForward) failure = reader.Record(number, &record);
    if (way == Way::kBackward) failure = reader.RecordBackward(number, &record);
    if (way == Way::kEitherWay) failure = reader.RecordEitherWay(number, &record);
    ASSERT_TRUE(failure.ok());
    LogRecord expected{};
    const auto start = static_cast<std::size_t>(number - 1) * 64;
    for (std::size_t i = 0; i < 64 && start + i < log.size(); ++i) expected[i] = log[start + i];
    EXPECT_EQ(record, expected) << "record " << number;
  }
  std::vector<std::pair<std::uint64_t, std::size_t>> pieces;
  for (const DiskCallRecord& call : disk.CallsOf(DiskCall::kRead)) {
    pieces.emplace_back(call.offset, call.length);
  }
  EXPECT_EQ(pieces, c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LogReaderPieceTest,
    ::testing::Values(
        PieceCase{"ForwardFromTheFirst",
                  0,
                  {{Way::kForward, 1}, {Way::kForward, 5}, {Way::kForward, 9}, {Way::kForward, 10}},
                  {{0, 256}, {256, 256}, {512, 128}}},
        PieceCase{"BackwardFromTheLast",
                  0,
                  {{Way::kBackward, 10},
                   {Way::kBackward, 7},
                   {Way::kBackward, 6},
                   {Way::kBackward, 2},
                   {Way::kBackward, 1}},
                  {{384, 256}, {128, 256}, {0, 256}}},
        PieceCase{"EitherWayInWholePiecesFromTheStart",
                  0,
                  {{Way::kEitherWay, 7},
                   {Way::kEitherWay, 5},
                   {Way::kEitherWay, 2},
                   {Way::kEitherWay, 10}},
                  {{256, 256}, {0, 256}, {512, 128}}},
        // A part record reads as its bytes, then zeros; past the end is
        // all zeros and reads nothing.
        PieceCase{"APartLastRecordAndPastTheEnd",
                  10,
                  {{Way::kBackward, 11}, {Way::kForward, 12}, {Way::kEitherWay, 40}},
                  {{394, 256}}}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// A failed read leaves the record as it was and keeps no piece: the next
// read asks the disk again.
TEST(LogReaderTest, AFailedReadLeavesTheRecordAndIsTriedAgain) {
  MemDisk disk;
  disk.AddFile("callers", Join({Record("a"), Record("b")}));
  FaultyDisk faulty(disk);
  faulty.FailAt(DiskCall::kRead, 1, ErrorNumber::kDiskMediaError);
  FileHandle folder = -1;
  FileHandle handle = -1;
  ASSERT_TRUE(faulty.OpenFolder(".", &folder).ok());
  ASSERT_TRUE(faulty.OpenInFolder(folder, "callers", OpenIntent::kRead, &handle).ok());
  LogReader reader(faulty, handle, 128);
  LogRecord record;
  record.fill(0xFF);
  EXPECT_EQ(reader.RecordEitherWay(2, &record), ErrorNumber::kDiskMediaError);
  LogRecord untouched;
  untouched.fill(0xFF);
  EXPECT_EQ(record, untouched);
  ASSERT_TRUE(reader.RecordEitherWay(2, &record).ok());
  const std::string b = Record("b");
  EXPECT_EQ(std::string(record.begin(), record.end()), b);
  EXPECT_EQ(faulty.CallCount(DiskCall::kRead), 2);
}

}  // namespace
}  // namespace logsnip
