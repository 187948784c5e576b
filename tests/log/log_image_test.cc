// SPDX-License-Identifier: MIT
#include "log/log_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace logsnip {
namespace {

// Reads a 100-byte log through LogImage as 64-byte records numbered from 1, the last one partial.
TEST(LogImageTest, ReadsRecordsAsARecordFileDoesZerosPastTheEnd) {
  std::vector<std::uint8_t> bytes(100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  const LogImage image(bytes);
  EXPECT_EQ(image.RecordCount(), 2);
  LogRecord first{};
  LogRecord partial{};
  for (std::size_t i = 0; i < 64; ++i) first[i] = static_cast<std::uint8_t>(i + 1);
  for (std::size_t i = 0; i < 36; ++i) partial[i] = static_cast<std::uint8_t>(i + 65);
  EXPECT_EQ(image.Record(1), first);
  // Record 2 holds the remaining 36 bytes, 65 to 100, and then 28 zeros.
  EXPECT_EQ(image.Record(2), partial);
  EXPECT_EQ(image.Record(3), LogRecord{});
  EXPECT_TRUE(image.IsWhole(1));
  EXPECT_FALSE(image.IsWhole(2));
  // Equal pointers show that the returned bytes are a view into the log, not a copy.
  EXPECT_EQ(image.Records(1, 1).data(), bytes.data());
  EXPECT_EQ(image.Records(1, 1).size(), 64u);
  EXPECT_EQ(LogImage({}).RecordCount(), 0);
}

}  // namespace
}  // namespace logsnip
