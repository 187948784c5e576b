// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_BENCH_SYNC_FREE_DISK_H_
#define LOGSNIP_BENCH_SYNC_FREE_DISK_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "log/disk.h"

namespace logsnip {

// The host's disk with durability left out: every call goes to `inner`
// except Sync and SyncDirectory, which succeed at once. The yardstick for
// what making the outputs durable costs; never used by the program.
class SyncFreeDisk final : public Disk {
 public:
  explicit SyncFreeDisk(Disk& inner) : inner_(inner) {}

  ErrorNumber ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    return inner_.ListFiles(dir, names);
  }
  ErrorNumber OpenForReading(const std::string& path, FileHandle* handle) override {
    return inner_.OpenForReading(path, handle);
  }
  ErrorNumber OpenForAppending(const std::string& path, FileHandle* handle) override {
    return inner_.OpenForAppending(path, handle);
  }
  ErrorNumber CreateNew(const std::string& path, FileHandle* handle) override {
    return inner_.CreateNew(path, handle);
  }
  ErrorNumber Size(FileHandle handle, std::uint64_t* size) override {
    return inner_.Size(handle, size);
  }
  ErrorNumber ReadAt(FileHandle handle, std::uint64_t offset, std::span<std::uint8_t> bytes,
                     std::size_t* count) override {
    return inner_.ReadAt(handle, offset, bytes, count);
  }
  ErrorNumber WriteAt(FileHandle handle, std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) override {
    return inner_.WriteAt(handle, offset, bytes);
  }
  ErrorNumber Truncate(FileHandle handle, std::uint64_t length) override {
    return inner_.Truncate(handle, length);
  }
  ErrorNumber Close(FileHandle handle) override { return inner_.Close(handle); }
  ErrorNumber Sync(FileHandle /*handle*/) override { return ErrorNumber::kNone; }
  ErrorNumber SyncDirectory(const std::string& /*dir*/) override { return ErrorNumber::kNone; }
  ErrorNumber Publish(const std::string& from, const std::string& to) override {
    return inner_.Publish(from, to);
  }
  ErrorNumber Replace(const std::string& from, const std::string& to) override {
    return inner_.Replace(from, to);
  }
  ErrorNumber Remove(const std::string& path) override { return inner_.Remove(path); }
  ErrorNumber SameFile(FileHandle handle, const std::string& path, bool* same) override {
    return inner_.SameFile(handle, path, same);
  }
  ErrorNumber SameDirectory(const std::string& a, const std::string& b, bool* same) override {
    return inner_.SameDirectory(a, b, same);
  }

 private:
  Disk& inner_;
};

}  // namespace logsnip

#endif  // LOGSNIP_BENCH_SYNC_FREE_DISK_H_
