// SPDX-License-Identifier: MIT
// The checksum: the usual CRC-32, and continued over pieces.
#include "command_line/checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace logsnip {
namespace {

// Checks ExtendChecksum against known CRC-32 values, and against its own result when the input
// comes in two pieces. BytesOf views text as unsigned bytes without copying it, so the characters
// must outlive the span.
std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ChecksumTest, IsTheCrc32OfTheBytes) {
  struct Case {
    std::string_view text;
    std::uint32_t crc;
  };
  const std::vector<Case> cases = {
      {"", 0x00000000},
      {"a", 0xe8b7be43},
      {"123456789", 0xcbf43926},
      {"The quick brown fox jumps over the lazy dog", 0x414fa339},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ExtendChecksum(0, BytesOf(c.text)), c.crc);
  }
}

TEST(ChecksumTest, ContinuesOverPiecesAsOverTheWhole) {
  const std::string_view text = "The quick brown fox jumps over the lazy dog";
  const std::uint32_t whole = ExtendChecksum(0, BytesOf(text));
  // Both ends are included: cut 0 has an empty first piece and cut 43 an empty second one, which
  // must leave the checksum as it was.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::uint32_t first = ExtendChecksum(0, BytesOf(text.substr(0, cut)));
    EXPECT_EQ(ExtendChecksum(first, BytesOf(text.substr(cut))), whole);
  }
}

}  // namespace
}  // namespace logsnip
