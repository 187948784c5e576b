// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_DISK_WRAPPER_H_
#define LOGSNIP_TESTS_SUPPORT_DISK_WRAPPER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "errors/error_number.h"
#include "log/disk.h"

namespace logsnip {

// A Disk that passes every call on to another Disk, unchanged. A disk that
// changes a few calls of another (fails some, leaves out durability)
// derives from it and overrides only those; a call added to Disk is
// forwarded here once for all of them. WriteGatheredAt is not forwarded:
// it stays Disk's, a WriteAt of the joined pieces, so that a wrapper that
// changes WriteAt changes it too.
class DiskWrapper : public Disk {
 public:
  // Forwards to `target`, which must outlive the wrapper.
  explicit DiskWrapper(Disk& target) : target_(target) {}

  ErrorNumber ListFiles(const std::string& dir, std::vector<std::string>* names) override;
  ErrorNumber OpenForReading(const std::string& path, FileHandle* handle) override;
  ErrorNumber CreateNew(const std::string& path, FileHandle* handle) override;
  ErrorNumber Size(FileHandle handle, std::uint64_t* size) override;
  ErrorNumber ReadAt(FileHandle handle, std::uint64_t offset, std::span<std::uint8_t> bytes,
                     std::size_t* count) override;
  ErrorNumber WriteAt(FileHandle handle, std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) override;
  ErrorNumber Append(FileHandle handle, std::span<const std::uint8_t> bytes) override;
  ErrorNumber Truncate(FileHandle handle, std::uint64_t length) override;
  ErrorNumber Close(FileHandle handle) override;
  ErrorNumber Sync(FileHandle handle) override;
  ErrorNumber SyncDirectory(const std::string& dir) override;
  ErrorNumber SameDirectory(const std::string& a, const std::string& b, bool* same) override;
  SystemFailure LastFailure() const override;
  ErrorNumber OpenFolder(const std::string& dir, FileHandle* folder) override;
  ErrorNumber ListFolder(FileHandle folder, std::vector<std::string>* names) override;
  ErrorNumber Examine(FileHandle folder, const std::string& name, FileFacts* facts) override;
  ErrorNumber ExamineOpen(FileHandle handle, FileFacts* facts) override;
  ErrorNumber ReadLink(FileHandle folder, const std::string& name, std::string* target) override;
  ErrorNumber OpenInFolder(FileHandle folder, const std::string& name, OpenIntent intent,
                           FileHandle* handle) override;
  ErrorNumber CreateUnnamed(FileHandle folder, FileHandle* handle, bool* supported) override;
  ErrorNumber CreateInFolder(FileHandle folder, const std::string& name,
                             FileHandle* handle) override;
  ErrorNumber LinkInFolder(FileHandle handle, FileHandle folder, const std::string& name) override;
  ErrorNumber PublishInFolder(FileHandle folder, const std::string& from, const std::string& to,
                              bool* from_left) override;
  ErrorNumber RemoveFromFolder(FileHandle folder, const std::string& name) override;
  ErrorNumber SyncFolder(FileHandle folder) override;
  ErrorNumber SetOwnership(FileHandle handle, std::uint32_t owner, std::uint32_t group,
                           std::uint32_t mode) override;
  ErrorNumber ExchangeInFolder(FileHandle folder, const std::string& a, const std::string& b,
                               bool* supported) override;
  ErrorNumber LockFolder(FileHandle folder, bool* locked) override;
  ErrorNumber UnlockFolder(FileHandle folder) override;
  ErrorNumber TakeWriteLease(FileHandle handle, bool* taken, bool* supported) override;
  ErrorNumber ReleaseLease(FileHandle handle, bool* broken) override;

 private:
  Disk& target_;
};

}  // namespace logsnip

#endif  // LOGSNIP_TESTS_SUPPORT_DISK_WRAPPER_H_
