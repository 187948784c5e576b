// SPDX-License-Identifier: MIT
#include "support/faulty_disk.h"

#include <algorithm>
#include <utility>

namespace logsnip {

void FaultyDisk::FailAt(DiskCall call, int nth, ErrorNumber error, bool and_after) {
  faults_.push_back(Fault{call, nth, error, and_after});
}

void FaultyDisk::FailWritePartWay(int nth, std::size_t stored, ErrorNumber error) {
  faults_.push_back(Fault{DiskCall::kWrite, nth, error, false, stored});
}

void FaultyDisk::BeforeCall(DiskCall call, int nth, std::function<void()> action) {
  hooks_.push_back(Hook{call, nth, std::move(action)});
}

std::optional<FaultyDisk::Fault> FaultyDisk::Next(DiskCall call) {
  int count = ++counts_[Index(call)];
  for (const Hook& hook : hooks_) {
    if (hook.call == call && hook.nth == count) hook.action();
  }
  for (const Fault& fault : faults_) {
    if (fault.call == call && (count == fault.nth || (fault.and_after && count > fault.nth))) {
      ++injected_;
      return fault;
    }
  }
  return std::nullopt;
}

ErrorNumber FaultyDisk::ListFiles(const std::string& dir, std::vector<std::string>* names) {
  std::optional<Fault> fault = Next(DiskCall::kListFiles);
  return fault.has_value() ? fault->error : inner_.ListFiles(dir, names);
}

ErrorNumber FaultyDisk::OpenForReading(const std::string& path, FileHandle* handle) {
  std::optional<Fault> fault = Next(DiskCall::kOpen);
  return fault.has_value() ? fault->error : inner_.OpenForReading(path, handle);
}

ErrorNumber FaultyDisk::OpenForAppending(const std::string& path, FileHandle* handle) {
  std::optional<Fault> fault = Next(DiskCall::kOpenForAppending);
  return fault.has_value() ? fault->error : inner_.OpenForAppending(path, handle);
}

ErrorNumber FaultyDisk::CreateNew(const std::string& path, FileHandle* handle) {
  std::optional<Fault> fault = Next(DiskCall::kCreate);
  return fault.has_value() ? fault->error : inner_.CreateNew(path, handle);
}

ErrorNumber FaultyDisk::Size(FileHandle handle, std::uint64_t* size) {
  std::optional<Fault> fault = Next(DiskCall::kSize);
  return fault.has_value() ? fault->error : inner_.Size(handle, size);
}

ErrorNumber FaultyDisk::ReadAt(FileHandle handle, std::uint64_t offset,
                               std::span<std::uint8_t> bytes, std::size_t* count) {
  std::optional<Fault> fault = Next(DiskCall::kRead);
  return fault.has_value() ? fault->error : inner_.ReadAt(handle, offset, bytes, count);
}

ErrorNumber FaultyDisk::WriteAt(FileHandle handle, std::uint64_t offset,
                                std::span<const std::uint8_t> bytes) {
  std::optional<Fault> fault = Next(DiskCall::kWrite);
  if (!fault.has_value()) return inner_.WriteAt(handle, offset, bytes);
  if (fault->stored > 0) {
    // What the inner disk says of the stored part does not matter: the
    // write fails with the chosen error all the same.
    inner_.WriteAt(handle, offset, bytes.first(std::min(fault->stored, bytes.size())));
  }
  return fault->error;
}

ErrorNumber FaultyDisk::Truncate(FileHandle handle, std::uint64_t length) {
  std::optional<Fault> fault = Next(DiskCall::kTruncate);
  return fault.has_value() ? fault->error : inner_.Truncate(handle, length);
}

ErrorNumber FaultyDisk::Close(FileHandle handle) {
  std::optional<Fault> fault = Next(DiskCall::kClose);
  ErrorNumber closed = inner_.Close(handle);  // the handle is gone either way
  return fault.has_value() ? fault->error : closed;
}

ErrorNumber FaultyDisk::Sync(FileHandle handle) {
  std::optional<Fault> fault = Next(DiskCall::kSync);
  return fault.has_value() ? fault->error : inner_.Sync(handle);
}

ErrorNumber FaultyDisk::SyncDirectory(const std::string& dir) {
  std::optional<Fault> fault = Next(DiskCall::kSyncDirectory);
  return fault.has_value() ? fault->error : inner_.SyncDirectory(dir);
}

ErrorNumber FaultyDisk::Publish(const std::string& from, const std::string& to) {
  std::optional<Fault> fault = Next(DiskCall::kPublish);
  return fault.has_value() ? fault->error : inner_.Publish(from, to);
}

ErrorNumber FaultyDisk::Replace(const std::string& from, const std::string& to) {
  std::optional<Fault> fault = Next(DiskCall::kReplace);
  return fault.has_value() ? fault->error : inner_.Replace(from, to);
}

ErrorNumber FaultyDisk::Remove(const std::string& path) {
  std::optional<Fault> fault = Next(DiskCall::kRemove);
  return fault.has_value() ? fault->error : inner_.Remove(path);
}

ErrorNumber FaultyDisk::SameFile(FileHandle handle, const std::string& path, bool* same) {
  std::optional<Fault> fault = Next(DiskCall::kSameFile);
  return fault.has_value() ? fault->error : inner_.SameFile(handle, path, same);
}

ErrorNumber FaultyDisk::SameDirectory(const std::string& a, const std::string& b, bool* same) {
  std::optional<Fault> fault = Next(DiskCall::kSameDirectory);
  return fault.has_value() ? fault->error : inner_.SameDirectory(a, b, same);
}

}  // namespace logsnip
