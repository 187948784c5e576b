// SPDX-License-Identifier: MIT
#include "log/disk.h"

namespace logsnip {

bool IsUsableHostName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

SystemFailure Disk::WriteGatheredAt(FileHandle handle, std::uint64_t offset,
                                    std::span<const std::span<const std::uint8_t>> pieces) {
  std::size_t size = 0;
  for (std::span<const std::uint8_t> piece : pieces) size += piece.size();
  std::vector<std::uint8_t> joined;
  joined.reserve(size);
  for (std::span<const std::uint8_t> piece : pieces)
    joined.insert(joined.end(), piece.begin(), piece.end());
  return WriteAt(handle, offset, joined);
}

}  // namespace logsnip
