// SPDX-License-Identifier: MIT
#include "log/disk.h"

#include "log/letter_case.h"

namespace logsnip {

bool IsUsableHostName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

ErrorNumber Disk::WriteGatheredAt(FileHandle handle, std::uint64_t offset,
                                  std::span<const std::span<const std::uint8_t>> pieces) {
  std::size_t size = 0;
  for (std::span<const std::uint8_t> piece : pieces) size += piece.size();
  std::vector<std::uint8_t> joined;
  joined.reserve(size);
  for (std::span<const std::uint8_t> piece : pieces)
    joined.insert(joined.end(), piece.begin(), piece.end());
  return WriteAt(handle, offset, joined);
}

SystemFailure Disk::LastFailure() const {
  return {};
}

ErrorNumber Disk::Find(const std::string& dir, const std::string& name, std::string* found) {
  std::vector<std::string> names;
  if (ErrorNumber error = ListFiles(dir, &names); error != ErrorNumber::kNone) return error;
  if (!IsUsableHostName(name)) return ErrorNumber::kFileNotFound;
  const std::vector<std::string> matches = CaseMatches(names, name);
  if (matches.empty()) return ErrorNumber::kFileNotFound;
  *found = matches.front();
  return ErrorNumber::kNone;
}

}  // namespace logsnip
