// SPDX-License-Identifier: MIT
#include "log/record_file.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include "errors/system_failure.h"

namespace logsnip {

namespace {

// A file opened for reading is read in pieces of this many bytes: nothing
// else writes it while it is open, so a piece stays true. One piece holds
// every record that a record number can reach (32767 of 64 bytes), so the
// search and both copies read the CALLERS file once, in one piece.
constexpr std::uint64_t kReadPiece = std::uint64_t{2} * 1024 * 1024;
static_assert(kReadPiece >= std::uint64_t{kMaxRecordNumber} * kRecordLength);
constexpr std::uint64_t kHalf = kRecordLength;
static_assert(kReadPiece % kBlockLength == 0, "a block never straddles two pieces");

std::uint64_t BlockOffset(int number) {
  return static_cast<std::uint64_t>(number - 1) / 2 * kBlockLength;
}

std::size_t HalfOffset(int number) {
  return number % 2 == 1 ? 0 : kHalf;
}

}  // namespace

std::uint64_t WrittenLength(std::int64_t records) {
  return static_cast<std::uint64_t>((records + 1) / 2) * kBlockLength;
}

SystemFailure RecordFile::OpenInFolder(Disk& disk, FileHandle folder, const std::string& name,
                                       std::optional<RecordFile>* file) {
  FileHandle handle = -1;
  if (SystemFailure error = disk.OpenInFolder(folder, name, OpenIntent::kRead, &handle);
      !error.ok()) {
    return error;
  }
  return Adopt(disk, handle, false, file);
}

SystemFailure RecordFile::CreateInFolder(Disk& disk, FileHandle folder, const std::string& name,
                                         NewFileAccess access, std::string directory,
                                         std::optional<RecordFile>* file) {
  FileHandle handle = -1;
  if (SystemFailure error = disk.CreateInFolder(folder, name, access, &handle); !error.ok()) {
    return error;
  }
  file->emplace(RecordFile(disk, handle, 0, true, std::move(directory)));
  return {};
}

SystemFailure RecordFile::Adopt(Disk& disk, FileHandle handle, bool writable,
                                std::optional<RecordFile>* file) {
  std::uint64_t length = 0;
  if (SystemFailure error = disk.Size(handle, &length); !error.ok()) {
    static_cast<void>(disk.Close(handle));
    return error;
  }
  file->emplace(RecordFile(disk, handle, length, writable, {}));
  return {};
}

RecordFile::RecordFile(Disk& disk, FileHandle handle, std::uint64_t length, bool writable,
                       std::string directory)
    : disk_(&disk),
      handle_(handle),
      length_(length),
      writable_(writable),
      directory_(std::move(directory)),
      reader_(disk, handle, length, kReadPiece) {}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : disk_(other.disk_),
      handle_(other.handle_),
      length_(other.length_),
      writable_(other.writable_),
      open_(std::exchange(other.open_, false)),
      directory_(std::move(other.directory_)),
      buffer_(other.buffer_),
      reader_(std::move(other.reader_)),
      last_block_(other.last_block_),
      last_block_offset_(other.last_block_offset_),
      last_block_known_(other.last_block_known_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    disk_ = other.disk_;
    handle_ = other.handle_;
    length_ = other.length_;
    writable_ = other.writable_;
    open_ = std::exchange(other.open_, false);
    directory_ = std::move(other.directory_);
    buffer_ = other.buffer_;
    reader_ = std::move(other.reader_);
    last_block_ = other.last_block_;
    last_block_offset_ = other.last_block_offset_;
    last_block_known_ = other.last_block_known_;
  }
  return *this;
}

RecordFile::~RecordFile() {
  CloseQuietly();
}

int RecordFile::RecordCount() const {
  std::uint64_t count = (length_ + kHalf - 1) / kHalf;
  return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

ErrorNumber RecordFile::CheckNumber(int number, bool writing) const {
  if (!open_) return ErrorNumber::kIllegalFunctionCall;
  if (number == 0) return ErrorNumber::kBadRecordNumber;
  if (number < 0) return ErrorNumber::kIllegalFunctionCall;
  if (number > kMaxRecordNumber && (writing || number <= RecordCount())) {
    return ErrorNumber::kOverflow;
  }
  return ErrorNumber::kNone;
}

SystemFailure RecordFile::HoldBlock(std::uint64_t offset) {
  if (last_block_known_ && last_block_offset_ == offset) return {};
  last_block_known_ = false;
  // Zeros past the end of the file, or past a shorter end it has shrunk to
  // (each half on its own: two short fills are quicker than one long one).
  std::fill(last_block_.begin(), last_block_.begin() + kHalf, 0);
  std::fill(last_block_.begin() + kHalf, last_block_.end(), 0);
  if (offset < length_) {
    const std::uint64_t in_file = std::min<std::uint64_t>(kBlockLength, length_ - offset);
    std::size_t count = 0;
    SystemFailure error = disk_->ReadAt(
        handle_, offset, std::span(last_block_).first(static_cast<std::size_t>(in_file)), &count);
    if (!error.ok()) return error;
  }
  last_block_offset_ = offset;
  last_block_known_ = true;
  return {};
}

SystemFailure RecordFile::Read(int number) {
  if (ErrorNumber error = CheckNumber(number, false); error != ErrorNumber::kNone)
    return Refusal(error);
  if (!writable_) return reader_.RecordEitherWay(number, &buffer_);
  // A file created for writing reads its block as it holds it.
  if (SystemFailure error = HoldBlock(BlockOffset(number)); !error.ok()) return error;
  std::memcpy(buffer_.data(), last_block_.data() + HalfOffset(number), kRecordLength);
  return {};
}

SystemFailure RecordFile::Write(int number) {
  if (ErrorNumber error = CheckNumber(number, true); error != ErrorNumber::kNone)
    return Refusal(error);
  if (!writable_) return Refusal(ErrorNumber::kDiskWriteProtect);
  std::uint64_t offset = BlockOffset(number);
  // The record goes into the block as the file holds it (zeros for a new
  // one), in place; its half's old bytes are kept until the write is done.
  if (SystemFailure error = HoldBlock(offset); !error.ok()) return error;
  std::uint8_t* const half = last_block_.data() + HalfOffset(number);
  LogRecord before;
  std::memcpy(before.data(), half, kRecordLength);
  std::memcpy(half, buffer_.data(), kRecordLength);
  if (SystemFailure error = disk_->WriteAt(handle_, offset, last_block_); !error.ok()) {
    // Part of the block may have reached the disk. A block that the file
    // already held gets its old bytes back (the record before it stays, the
    // torn half is zeros again); a new block is cut off with the file's
    // length. Should either fail too, the write's error is the one told.
    std::memcpy(half, before.data(), kRecordLength);
    if (offset < length_) static_cast<void>(disk_->WriteAt(handle_, offset, last_block_));
    last_block_known_ = false;
    static_cast<void>(disk_->Truncate(handle_, length_));
    if (error == ErrorNumber::kDiskFull) CloseQuietly();
    return error;
  }
  length_ = std::max(length_, WrittenLength(number));
  return {};
}

SystemFailure RecordFile::AppendRecords(std::int64_t written, std::vector<std::uint8_t>& records) {
  if (!open_) return Refusal(ErrorNumber::kIllegalFunctionCall);
  if (!writable_) return Refusal(ErrorNumber::kDiskWriteProtect);
  if (written < 0 || length_ != WrittenLength(written) || records.size() % kHalf != 0) {
    return Refusal(ErrorNumber::kIllegalFunctionCall);
  }
  if (records.empty()) return {};
  const auto count = static_cast<std::int64_t>(records.size() / kHalf);
  const std::uint64_t offset = static_cast<std::uint64_t>(written) * kHalf;
  static constexpr LogRecord kZeroHalf{};
  // The zero half of an odd count goes out in the same write, after the
  // records in the caller's buffer, and comes off it again.
  const std::size_t size = records.size();
  if ((written + count) % 2 == 1) records.insert(records.end(), kZeroHalf.begin(), kZeroHalf.end());
  ForgetCache();
  SystemFailure error = disk_->WriteAt(handle_, offset, records);
  records.resize(size);
  if (!error.ok()) {
    // Whatever part reached the disk is cut off again, and the zero half
    // of an odd count put back; should that fail too, the write's error is
    // the one told.
    static_cast<void>(disk_->Truncate(handle_, length_));
    if (offset < length_) static_cast<void>(disk_->WriteAt(handle_, offset, kZeroHalf));
    if (error == ErrorNumber::kDiskFull) CloseQuietly();
    return error;
  }
  length_ = WrittenLength(written + count);
  return {};
}

SystemFailure RecordFile::Flush() {
  if (!open_) return Refusal(ErrorNumber::kIllegalFunctionCall);
  return {};
}

SystemFailure RecordFile::RefreshLength() {
  if (!open_) return Refusal(ErrorNumber::kIllegalFunctionCall);
  std::uint64_t length = 0;
  if (SystemFailure error = disk_->Size(handle_, &length); !error.ok()) {
    return error;
  }
  length_ = length;
  ForgetCache();
  return {};
}

SystemFailure RecordFile::Sync() {
  if (!open_) return Refusal(ErrorNumber::kIllegalFunctionCall);
  if (!writable_) return {};
  return disk_->Sync(handle_);
}

SystemFailure RecordFile::Close() {
  if (!open_) return {};
  open_ = false;
  ForgetCache();
  return disk_->Close(handle_);
}

void RecordFile::ForgetCache() noexcept {
  reader_ = LogReader(*disk_, handle_, length_, kReadPiece);
  last_block_known_ = false;
}

void RecordFile::CloseQuietly() noexcept {
  if (!open_) return;
  open_ = false;
  ForgetCache();
  static_cast<void>(disk_->Close(handle_));
}

}  // namespace logsnip
