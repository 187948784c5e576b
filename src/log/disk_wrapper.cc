// SPDX-License-Identifier: MIT
#include "log/disk_wrapper.h"

#include <type_traits>

namespace logsnip {

// A call that Disk gained and the wrapper does not forward leaves it
// abstract.
static_assert(!std::is_abstract_v<DiskWrapper>, "DiskWrapper forwards every call of Disk");

// Passes each disk call on to target_ with the arguments unchanged and returns the answer
// unchanged. The wrapper keeps no record of handles, so a handle that one of the opening calls
// gives out belongs to target_ and must come back to the same target_ for reading, writing,
// syncing and closing. Results go straight from target_ into the caller's out parameters. A
// failure shows first in the returned error number, and its details are then asked of target_
// through LastFailure.
ErrorNumber DiskWrapper::ListFiles(const std::string& dir, std::vector<std::string>* names) {
  return target_.ListFiles(dir, names);
}

ErrorNumber DiskWrapper::OpenForReading(const std::string& path, FileHandle* handle) {
  return target_.OpenForReading(path, handle);
}

ErrorNumber DiskWrapper::OpenForAppending(const std::string& path, FileHandle* handle) {
  return target_.OpenForAppending(path, handle);
}

ErrorNumber DiskWrapper::CreateNew(const std::string& path, FileHandle* handle) {
  return target_.CreateNew(path, handle);
}

ErrorNumber DiskWrapper::Size(FileHandle handle, std::uint64_t* size) {
  return target_.Size(handle, size);
}

// The caller's buffer goes down as it is, with no copy between, so target_ writes into it directly
// and `*count` is target_'s own count.
ErrorNumber DiskWrapper::ReadAt(FileHandle handle, std::uint64_t offset,
                                std::span<std::uint8_t> bytes, std::size_t* count) {
  return target_.ReadAt(handle, offset, bytes, count);
}

ErrorNumber DiskWrapper::WriteAt(FileHandle handle, std::uint64_t offset,
                                 std::span<const std::uint8_t> bytes) {
  return target_.WriteAt(handle, offset, bytes);
}

ErrorNumber DiskWrapper::Append(FileHandle handle, std::span<const std::uint8_t> bytes) {
  return target_.Append(handle, bytes);
}

ErrorNumber DiskWrapper::Truncate(FileHandle handle, std::uint64_t length) {
  return target_.Truncate(handle, length);
}

ErrorNumber DiskWrapper::Close(FileHandle handle) {
  return target_.Close(handle);
}

ErrorNumber DiskWrapper::Sync(FileHandle handle) {
  return target_.Sync(handle);
}

ErrorNumber DiskWrapper::SyncDirectory(const std::string& dir) {
  return target_.SyncDirectory(dir);
}

ErrorNumber DiskWrapper::Publish(const std::string& from, const std::string& to) {
  return target_.Publish(from, to);
}

ErrorNumber DiskWrapper::Replace(const std::string& from, const std::string& to) {
  return target_.Replace(from, to);
}

ErrorNumber DiskWrapper::Remove(const std::string& path) {
  return target_.Remove(path);
}

ErrorNumber DiskWrapper::SameFile(FileHandle handle, const std::string& path, bool* same) {
  return target_.SameFile(handle, path, same);
}

ErrorNumber DiskWrapper::SameDirectory(const std::string& a, const std::string& b, bool* same) {
  return target_.SameDirectory(a, b, same);
}

// Nothing is remembered here: the answer is what target_ holds at the moment of asking, so ask
// before another call goes to target_.
SystemFailure DiskWrapper::LastFailure() const {
  return target_.LastFailure();
}

}  // namespace logsnip
