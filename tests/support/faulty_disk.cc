#include "support/mem_disk.h"

namespace logsnip {

void FaultyDisk::FailAt(DiskCall call, int nth, ErrorNumber error, bool and_after) {
  faults_.push_back(Fault{call, nth, error, and_after});
}

ErrorNumber FaultyDisk::Next(DiskCall call) {
  int count = ++counts_[Index(call)];
  for (const Fault& fault : faults_) {
    if (fault.call == call && (count == fault.nth || (fault.and_after && count > fault.nth))) {
      ++injected_;
      return fault.error;
    }
  }
  return ErrorNumber::kNone;
}

ErrorNumber FaultyDisk::Find(const std::string& dir, const std::string& name, std::string* found) {
  ErrorNumber fault = Next(DiskCall::kFind);
  return fault != ErrorNumber::kNone ? fault : inner_.Find(dir, name, found);
}

ErrorNumber FaultyDisk::OpenForReading(const std::string& path, FileHandle* handle) {
  ErrorNumber fault = Next(DiskCall::kOpen);
  return fault != ErrorNumber::kNone ? fault : inner_.OpenForReading(path, handle);
}

ErrorNumber FaultyDisk::CreateNew(const std::string& path, FileHandle* handle) {
  ErrorNumber fault = Next(DiskCall::kCreate);
  return fault != ErrorNumber::kNone ? fault : inner_.CreateNew(path, handle);
}

ErrorNumber FaultyDisk::Size(FileHandle handle, std::uint64_t* size) {
  ErrorNumber fault = Next(DiskCall::kSize);
  return fault != ErrorNumber::kNone ? fault : inner_.Size(handle, size);
}

ErrorNumber FaultyDisk::ReadAt(FileHandle handle, std::uint64_t offset,
                               std::span<std::uint8_t> bytes, std::size_t* count) {
  ErrorNumber fault = Next(DiskCall::kRead);
  return fault != ErrorNumber::kNone ? fault : inner_.ReadAt(handle, offset, bytes, count);
}

ErrorNumber FaultyDisk::WriteAt(FileHandle handle, std::uint64_t offset,
                                std::span<const std::uint8_t> bytes) {
  ErrorNumber fault = Next(DiskCall::kWrite);
  return fault != ErrorNumber::kNone ? fault : inner_.WriteAt(handle, offset, bytes);
}

ErrorNumber FaultyDisk::Close(FileHandle handle) {
  ErrorNumber fault = Next(DiskCall::kClose);
  ErrorNumber closed = inner_.Close(handle);  // the handle is gone either way
  return fault != ErrorNumber::kNone ? fault : closed;
}

}  // namespace logsnip
