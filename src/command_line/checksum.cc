// SPDX-License-Identifier: MIT
#include "command_line/checksum.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace logsnip {

std::uint32_t ExtendChecksum(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  // zlib takes a length of type uInt; a longer span goes in pieces.
  constexpr std::size_t kPiece = std::numeric_limits<uInt>::max();
  uLong value = crc;
  while (!bytes.empty()) {
    const std::size_t piece = std::min(bytes.size(), kPiece);
    value = crc32(value, bytes.data(), static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace logsnip
