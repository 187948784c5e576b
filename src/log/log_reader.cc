// SPDX-License-Identifier: MIT
#include "log/log_reader.h"

#include <algorithm>
#include <cstddef>

namespace logsnip {
namespace {

// Serves fixed-size records out of one buffered piece of a file. A record that CopyHeld does not
// find whole in the buffer comes to RecordAt, which picks where a new piece begins if one is
// needed. Load then replaces the buffer.
constexpr std::uint64_t kRecordBytes = kRecordLength;

}  // namespace

std::int64_t RecordsIn(std::uint64_t length) {
  return static_cast<std::int64_t>((length + kRecordBytes - 1) / kRecordBytes);
}

LogReader::LogReader(Disk& disk, FileHandle handle, std::uint64_t length, std::uint64_t piece)
    : disk_(&disk), handle_(handle), length_(length), piece_size_(piece) {}

SystemFailure LogReader::RecordAt(std::int64_t number, Placement placement, LogRecord* record) {
  const std::uint64_t start =
      number < 1 ? length_ : static_cast<std::uint64_t>(number - 1) * kRecordBytes;
  if (start >= length_) {
    record->fill(0);
    return {};
  }
  const std::uint64_t end = std::min<std::uint64_t>(start + kRecordBytes, length_);
  // A short last record fails CopyHeld even when its bytes are held; testing against the clipped
  // end here spares a reload.
  if (start < piece_start_ || end > piece_start_ + piece_.size()) {
    std::uint64_t piece_start = start;
    // With 128-byte pieces, record 3 ends at byte 192, so the piece starts at 64 and also holds
    // record 2.
    if (placement == Placement::kEndingThere)
      piece_start = end > piece_size_ ? end - piece_size_ : 0;
    if (placement == Placement::kAligned) piece_start = start / piece_size_ * piece_size_;
    if (SystemFailure error = Load(piece_start); !error.ok()) return error;
  }
  const auto at = static_cast<std::size_t>(start - piece_start_);
  if (end - start < kRecordBytes) record->fill(0);
  std::copy_n(piece_.begin() + static_cast<std::ptrdiff_t>(at), end - start, record->begin());
  return {};
}

SystemFailure LogReader::Load(std::uint64_t start) {
  const auto size = static_cast<std::size_t>(std::min(piece_size_, length_ - start));
  piece_.resize(size);
  piece_start_ = start;
  std::size_t read = 0;
  if (SystemFailure error = disk_->ReadAt(handle_, start, piece_, &read); !error.ok()) {
    // An empty piece makes the next lookup load again instead of using bytes from a failed read.
    piece_.clear();
    return error;
  }
  std::fill(piece_.begin() + static_cast<std::ptrdiff_t>(read), piece_.end(), 0);
  return {};
}

}  // namespace logsnip
