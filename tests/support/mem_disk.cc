// SPDX-License-Identifier: MIT
#include "support/mem_disk.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace logsnip {

MemDisk::MemDisk() {
  dirs_["."];
}

std::string MemDisk::NormalDir(std::string_view dir) {
  while (dir.starts_with("./")) dir.remove_prefix(2);
  while (dir.size() > 1 && dir.ends_with('/')) dir.remove_suffix(1);
  if (dir.empty()) return ".";
  return std::string(dir);
}

std::string MemDisk::Join(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  if (dir.ends_with('/')) return dir + name;
  return dir + "/" + name;
}

MemDisk::Place MemDisk::Split(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  if (slash == 0) return {"/", path.substr(1)};
  return {NormalDir(std::string_view(path).substr(0, slash)), path.substr(slash + 1)};
}

std::string MemDisk::NormalPath(const std::string& path) {
  Place place = Split(path);
  return Join(place.dir, place.name);
}

MemDisk::DirState MemDisk::StateOf(const std::string& dir) const {
  if (dirs_.contains(dir)) return DirState::kPresent;
  if (dir != "." && dir != "/" && FileAt(Split(dir)) != nullptr) return DirState::kFile;
  return DirState::kMissing;
}

bool MemDisk::IsSubdirectory(const std::string& dir, const std::string& name) const {
  return !name.empty() && dirs_.contains(Join(dir, name));
}

const std::shared_ptr<MemDisk::Bytes>* MemDisk::FileAt(const Place& place) const {
  auto dir = dirs_.find(place.dir);
  if (dir == dirs_.end()) return nullptr;
  auto file = dir->second.files.find(place.name);
  return file == dir->second.files.end() ? nullptr : &file->second;
}

ErrorNumber MemDisk::Log(DiskCallRecord record) {
  ErrorNumber result = record.result;
  calls_.push_back(std::move(record));
  return result;
}

void MemDisk::AddDirectory(const std::string& dir) {
  dirs_[NormalDir(dir)];
}

void MemDisk::SetWriteProtected(const std::string& dir, bool write_protected) {
  dirs_[NormalDir(dir)].write_protected = write_protected;
}

void MemDisk::AddFile(const std::string& path, std::vector<std::uint8_t> bytes) {
  Place place = Split(path);
  dirs_[place.dir].files[place.name] = std::make_shared<Bytes>(std::move(bytes));
}

void MemDisk::AddFile(const std::string& path, std::string_view text) {
  AddFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void MemDisk::RemoveFile(const std::string& path) {
  Place place = Split(path);
  auto dir = dirs_.find(place.dir);
  if (dir != dirs_.end()) dir->second.files.erase(place.name);
}

bool MemDisk::HasFile(const std::string& path) const {
  return FileAt(Split(path)) != nullptr;
}

std::optional<std::vector<std::uint8_t>> MemDisk::FileBytes(const std::string& path) const {
  const std::shared_ptr<Bytes>* file = FileAt(Split(path));
  if (file == nullptr) return std::nullopt;
  return **file;
}

std::vector<std::string> MemDisk::FileNames(const std::string& dir) const {
  std::vector<std::string> names;
  auto found = dirs_.find(NormalDir(dir));
  if (found == dirs_.end()) return names;
  for (const auto& [name, bytes] : found->second.files) names.push_back(name);
  return names;
}

std::vector<DiskCallRecord> MemDisk::CallsOf(DiskCall call) const {
  std::vector<DiskCallRecord> of;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(of),
               [call](const DiskCallRecord& record) { return record.call == call; });
  return of;
}

std::vector<DiskCallRecord> MemDisk::CallsOf(DiskCall call, const std::string& path) const {
  std::string normal = NormalPath(path);
  std::vector<DiskCallRecord> of;
  std::copy_if(
      calls_.begin(), calls_.end(), std::back_inserter(of),
      [&](const DiskCallRecord& record) { return record.call == call && record.path == normal; });
  return of;
}

bool MemDisk::IsOpen(const std::string& path) const {
  std::string normal = NormalPath(path);
  return std::any_of(handles_.begin(), handles_.end(),
                     [&](const auto& entry) { return entry.second.path == normal; });
}

ErrorNumber MemDisk::ListFiles(const std::string& dir, std::vector<std::string>* names) {
  std::string normal = NormalDir(dir);
  DiskCallRecord record{DiskCall::kListFiles, normal};
  if (StateOf(normal) != DirState::kPresent) {
    record.result = ErrorNumber::kDiskNotReady;
    return Log(std::move(record));
  }
  *names = FileNames(normal);
  return Log(std::move(record));
}

ErrorNumber MemDisk::MissingDirectoryError(const std::string& dir) const {
  switch (StateOf(dir)) {
    case DirState::kPresent: return ErrorNumber::kNone;
    case DirState::kFile: return ErrorNumber::kDiskNotReady;
    case DirState::kMissing: break;
  }
  return ErrorNumber::kFileNotFound;
}

ErrorNumber MemDisk::OpenForReading(const std::string& path, FileHandle* handle) {
  Place place = Split(path);
  DiskCallRecord record{DiskCall::kOpen, Join(place.dir, place.name)};
  if (record.result = MissingDirectoryError(place.dir); record.result != ErrorNumber::kNone) {
    return Log(std::move(record));
  }
  const std::shared_ptr<Bytes>* file = FileAt(place);
  if (file == nullptr) {
    record.result = ErrorNumber::kFileNotFound;
    return Log(std::move(record));
  }
  *handle = next_handle_++;
  handles_[*handle] = OpenFile{record.path, *file, false};
  return Log(std::move(record));
}

ErrorNumber MemDisk::OpenForAppending(const std::string& path, FileHandle* handle) {
  Place place = Split(path);
  DiskCallRecord record{DiskCall::kOpenForAppending, Join(place.dir, place.name)};
  if (record.result = MissingDirectoryError(place.dir); record.result != ErrorNumber::kNone) {
    return Log(std::move(record));
  }
  const std::shared_ptr<Bytes>* file = FileAt(place);
  if (file == nullptr) {
    record.result = ErrorNumber::kFileNotFound;
    return Log(std::move(record));
  }
  *handle = next_handle_++;
  handles_[*handle] = OpenFile{record.path, *file, true, true};
  return Log(std::move(record));
}

ErrorNumber MemDisk::CreateNew(const std::string& path, FileHandle* handle) {
  Place place = Split(path);
  DiskCallRecord record{DiskCall::kCreate, Join(place.dir, place.name)};
  if (record.result = MissingDirectoryError(place.dir); record.result != ErrorNumber::kNone) {
    return Log(std::move(record));
  }
  Directory& dir = dirs_.at(place.dir);
  if (place.name.empty()) {
    record.result = ErrorNumber::kBadFileName;  // the path names a directory
  } else if (place.name == "." || place.name == ".." || dir.files.contains(place.name) ||
             IsSubdirectory(place.dir, place.name)) {
    record.result = ErrorNumber::kFileAlreadyExists;
  } else if (dir.write_protected) {
    record.result = ErrorNumber::kDiskWriteProtect;
  } else {
    auto bytes = std::make_shared<Bytes>();
    dir.files[place.name] = bytes;
    *handle = next_handle_++;
    handles_[*handle] = OpenFile{record.path, bytes, true};
  }
  return Log(std::move(record));
}

ErrorNumber MemDisk::Size(FileHandle handle, std::uint64_t* size) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return Log({DiskCall::kSize, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  *size = open->second.bytes->size();
  return Log({DiskCall::kSize, open->second.path});
}

ErrorNumber MemDisk::ReadAt(FileHandle handle, std::uint64_t offset, std::span<std::uint8_t> bytes,
                            std::size_t* count) {
  DiskCallRecord record{DiskCall::kRead, "", offset, bytes.size()};
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  record.path = open->second.path;
  const Bytes& file = *open->second.bytes;
  std::size_t n = 0;
  if (offset < file.size()) {
    n = std::min(bytes.size(), file.size() - static_cast<std::size_t>(offset));
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), n, bytes.begin());
  }
  *count = n;
  return Log(std::move(record));
}

ErrorNumber MemDisk::WriteAt(FileHandle handle, std::uint64_t offset,
                             std::span<const std::uint8_t> bytes) {
  DiskCallRecord record{DiskCall::kWrite, "", offset, bytes.size()};
  auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.writable || open->second.appending) {
    // A handle opened for reading refuses writes, as a read-only descriptor does.
    if (open != handles_.end()) record.path = open->second.path;
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  record.path = open->second.path;
  Bytes& file = *open->second.bytes;
  std::size_t end = static_cast<std::size_t>(offset) + bytes.size();
  if (file.size() < end) file.resize(end, 0);  // a hole reads as zeros
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
  return Log(std::move(record));
}

ErrorNumber MemDisk::Append(FileHandle handle, std::span<const std::uint8_t> bytes) {
  DiskCallRecord record{DiskCall::kAppend, "", 0, bytes.size()};
  auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.appending) {
    if (open != handles_.end()) record.path = open->second.path;
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  record.path = open->second.path;
  Bytes& file = *open->second.bytes;
  record.offset = file.size();
  file.insert(file.end(), bytes.begin(), bytes.end());
  return Log(std::move(record));
}

ErrorNumber MemDisk::Truncate(FileHandle handle, std::uint64_t length) {
  DiskCallRecord record{DiskCall::kTruncate, "", length};
  auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.writable) {
    if (open != handles_.end()) record.path = open->second.path;
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  record.path = open->second.path;
  open->second.bytes->resize(static_cast<std::size_t>(length), 0);
  return Log(std::move(record));
}

ErrorNumber MemDisk::Close(FileHandle handle) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return Log({DiskCall::kClose, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  std::string path = open->second.path;
  handles_.erase(open);
  return Log({DiskCall::kClose, path});
}

ErrorNumber MemDisk::Sync(FileHandle handle) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return Log({DiskCall::kSync, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  return Log({DiskCall::kSync, open->second.path});
}

ErrorNumber MemDisk::SyncDirectory(const std::string& dir) {
  std::string normal = NormalDir(dir);
  DiskCallRecord record{DiskCall::kSyncDirectory, normal};
  if (StateOf(normal) != DirState::kPresent) record.result = ErrorNumber::kDiskNotReady;
  return Log(std::move(record));
}

ErrorNumber MemDisk::Publish(const std::string& from, const std::string& to) {
  DiskCallRecord record{DiskCall::kPublish, NormalPath(from) + " -> " + NormalPath(to)};
  const Place old_place = Split(from);
  const Place new_place = Split(to);
  if (old_place.dir != new_place.dir || !dirs_.contains(old_place.dir)) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  auto& files = dirs_.at(old_place.dir).files;
  if (!files.contains(old_place.name)) {
    record.result = ErrorNumber::kFileNotFound;
  } else if (files.contains(new_place.name) || IsSubdirectory(new_place.dir, new_place.name)) {
    record.result = ErrorNumber::kFileAlreadyExists;
  } else {
    files[new_place.name] = files.at(old_place.name);
    files.erase(old_place.name);
  }
  return Log(std::move(record));
}

ErrorNumber MemDisk::Replace(const std::string& from, const std::string& to) {
  DiskCallRecord record{DiskCall::kReplace, NormalPath(from) + " -> " + NormalPath(to)};
  const Place old_place = Split(from);
  const Place new_place = Split(to);
  if (old_place.dir != new_place.dir || !dirs_.contains(old_place.dir)) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  auto& files = dirs_.at(old_place.dir).files;
  if (!files.contains(old_place.name)) {
    record.result = ErrorNumber::kFileNotFound;
  } else if (old_place.name != new_place.name) {
    files[new_place.name] = files.at(old_place.name);
    files.erase(old_place.name);
  }
  return Log(std::move(record));
}

ErrorNumber MemDisk::Remove(const std::string& path) {
  DiskCallRecord record{DiskCall::kRemove, NormalPath(path)};
  const Place place = Split(path);
  auto dir = dirs_.find(place.dir);
  if (dir == dirs_.end() || !dir->second.files.contains(place.name)) {
    record.result = ErrorNumber::kFileNotFound;
  } else {
    dir->second.files.erase(place.name);
  }
  return Log(std::move(record));
}

ErrorNumber MemDisk::SameFile(FileHandle handle, const std::string& path, bool* same) {
  DiskCallRecord record{DiskCall::kSameFile, NormalPath(path)};
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  const std::shared_ptr<Bytes>* file = FileAt(Split(path));
  *same = file != nullptr && *file == open->second.bytes;
  return Log(std::move(record));
}

bool MemDisk::AppendToFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::shared_ptr<Bytes>* file = FileAt(Split(path));
  if (file == nullptr) return false;
  (*file)->insert((*file)->end(), bytes.begin(), bytes.end());
  return true;
}

bool MemDisk::ShrinkFile(const std::string& path, std::size_t length) {
  const std::shared_ptr<Bytes>* file = FileAt(Split(path));
  if (file == nullptr) return false;
  if ((*file)->size() > length) (*file)->resize(length);
  return true;
}

ErrorNumber MemDisk::SameDirectory(const std::string& a, const std::string& b, bool* same) {
  std::string normal_a = NormalDir(a);
  std::string normal_b = NormalDir(b);
  DiskCallRecord record{DiskCall::kSameDirectory, normal_a + " = " + normal_b};
  if (StateOf(normal_a) != DirState::kPresent || StateOf(normal_b) != DirState::kPresent) {
    record.result = ErrorNumber::kDiskNotReady;
    return Log(std::move(record));
  }
  *same = normal_a == normal_b;
  return Log(std::move(record));
}

}  // namespace logsnip
