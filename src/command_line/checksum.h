// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_CHECKSUM_H_
#define LOGSNIP_COMMAND_LINE_CHECKSUM_H_

#include <cstdint>
#include <span>

namespace logsnip {

// The CRC-32 (zlib's) of `bytes` continued from `crc` (0 to start): the
// checksum of two pieces read one after the other is that of the whole.
// Any length; does not fail.
std::uint32_t ExtendChecksum(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_CHECKSUM_H_
