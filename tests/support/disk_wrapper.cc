// SPDX-License-Identifier: MIT
#include "support/disk_wrapper.h"

#include <type_traits>

namespace logsnip {

// A call that Disk gained and the wrapper does not forward leaves it
// abstract.
static_assert(!std::is_abstract_v<DiskWrapper>, "DiskWrapper forwards every call of Disk");

ErrorNumber DiskWrapper::ListFiles(const std::string& dir, std::vector<std::string>* names) {
  return target_.ListFiles(dir, names);
}

ErrorNumber DiskWrapper::OpenForReading(const std::string& path, FileHandle* handle) {
  return target_.OpenForReading(path, handle);
}

ErrorNumber DiskWrapper::CreateNew(const std::string& path, FileHandle* handle) {
  return target_.CreateNew(path, handle);
}

ErrorNumber DiskWrapper::Size(FileHandle handle, std::uint64_t* size) {
  return target_.Size(handle, size);
}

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

ErrorNumber DiskWrapper::SameDirectory(const std::string& a, const std::string& b, bool* same) {
  return target_.SameDirectory(a, b, same);
}

SystemFailure DiskWrapper::LastFailure() const {
  return target_.LastFailure();
}

ErrorNumber DiskWrapper::OpenFolder(const std::string& dir, FileHandle* folder) {
  return target_.OpenFolder(dir, folder);
}

ErrorNumber DiskWrapper::ListFolder(FileHandle folder, std::vector<std::string>* names) {
  return target_.ListFolder(folder, names);
}

ErrorNumber DiskWrapper::Examine(FileHandle folder, const std::string& name, FileFacts* facts) {
  return target_.Examine(folder, name, facts);
}

ErrorNumber DiskWrapper::ExamineOpen(FileHandle handle, FileFacts* facts) {
  return target_.ExamineOpen(handle, facts);
}

ErrorNumber DiskWrapper::ReadLink(FileHandle folder, const std::string& name, std::string* target) {
  return target_.ReadLink(folder, name, target);
}

ErrorNumber DiskWrapper::OpenInFolder(FileHandle folder, const std::string& name, OpenIntent intent,
                                      FileHandle* handle) {
  return target_.OpenInFolder(folder, name, intent, handle);
}

ErrorNumber DiskWrapper::CreateUnnamed(FileHandle folder, FileHandle* handle, bool* supported) {
  return target_.CreateUnnamed(folder, handle, supported);
}

ErrorNumber DiskWrapper::CreateInFolder(FileHandle folder, const std::string& name,
                                        FileHandle* handle) {
  return target_.CreateInFolder(folder, name, handle);
}

ErrorNumber DiskWrapper::LinkInFolder(FileHandle handle, FileHandle folder,
                                      const std::string& name) {
  return target_.LinkInFolder(handle, folder, name);
}

ErrorNumber DiskWrapper::PublishInFolder(FileHandle folder, const std::string& from,
                                         const std::string& to, bool* from_left) {
  return target_.PublishInFolder(folder, from, to, from_left);
}

ErrorNumber DiskWrapper::RemoveFromFolder(FileHandle folder, const std::string& name) {
  return target_.RemoveFromFolder(folder, name);
}

ErrorNumber DiskWrapper::SyncFolder(FileHandle folder) {
  return target_.SyncFolder(folder);
}

ErrorNumber DiskWrapper::SetOwnership(FileHandle handle, std::uint32_t owner, std::uint32_t group,
                                      std::uint32_t mode) {
  return target_.SetOwnership(handle, owner, group, mode);
}

ErrorNumber DiskWrapper::ExchangeInFolder(FileHandle folder, const std::string& a,
                                          const std::string& b, bool* supported) {
  return target_.ExchangeInFolder(folder, a, b, supported);
}

ErrorNumber DiskWrapper::LockFolder(FileHandle folder, bool* locked) {
  return target_.LockFolder(folder, locked);
}

ErrorNumber DiskWrapper::UnlockFolder(FileHandle folder) {
  return target_.UnlockFolder(folder);
}

ErrorNumber DiskWrapper::TakeWriteLease(FileHandle handle, bool* taken, bool* supported) {
  return target_.TakeWriteLease(handle, taken, supported);
}

ErrorNumber DiskWrapper::ReleaseLease(FileHandle handle, bool* broken) {
  return target_.ReleaseLease(handle, broken);
}

}  // namespace logsnip
