// SPDX-License-Identifier: MIT
#include "support/mem_disk.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace logsnip {

MemDisk::MemDisk() {
  MakeDirectory(".");
}

MemDisk::MemDisk(const Image& image) : next_inode_(image.next_inode) {
  MakeDirectory(".");
  std::map<std::uint64_t, NodePtr> nodes;
  for (const auto& [inode, file] : image.files) {
    auto node = std::make_shared<Node>();
    node->bytes = file.bytes;
    node->inode = inode;
    node->owner = file.owner;
    node->group = file.group;
    node->mode = file.mode;
    nodes[inode] = std::move(node);
  }
  for (const auto& [dir, names] : image.names) {
    Directory& directory = MakeDirectory(dir);
    for (const auto& [name, inode] : names) directory.files[name] = nodes.at(inode);
  }
}

MemDisk::Image MemDisk::TakeImage() const {
  Image image;
  image.next_inode = next_inode_;
  auto take = [&image](const NodePtr& node) {
    image.files[node->inode] = {node->bytes, node->owner, node->group, node->mode};
  };
  for (const auto& [dir, directory] : dirs_) {
    std::map<std::string, std::uint64_t>& names = image.names[dir];
    for (const auto& [name, node] : directory.files) {
      names[name] = node->inode;
      take(node);
    }
  }
  for (const auto& [handle, open] : handles_) take(open.node);
  return image;
}

std::optional<std::uint64_t> MemDisk::InodeOf(FileHandle handle) const {
  auto open = handles_.find(handle);
  if (open == handles_.end()) return std::nullopt;
  return open->second.node->inode;
}

std::optional<std::string> MemDisk::FolderPath(FileHandle folder) const {
  const std::string* dir = FolderOf(folder);
  if (dir == nullptr) return std::nullopt;
  return *dir;
}

MemDisk::NodePtr MemDisk::NewNode(Bytes bytes) {
  auto node = std::make_shared<Node>();
  node->bytes = std::move(bytes);
  node->inode = next_inode_++;
  return node;
}

MemDisk::Directory& MemDisk::MakeDirectory(const std::string& dir) {
  auto [entry, added] = dirs_.try_emplace(dir);
  if (added) entry->second.inode = next_inode_++;
  return entry->second;
}

FileHandle MemDisk::Open(std::string path, NodePtr node, bool writable, bool appending) {
  const FileHandle handle = next_handle_++;
  // An opener of a leased file breaks the lease (it would wait for it).
  if (auto lease = leases_.find(node->inode); lease != leases_.end()) lease->second.broken = true;
  handles_[handle] = OpenFile{std::move(path), std::move(node), writable, appending};
  return handle;
}

const std::string* MemDisk::FolderOf(FileHandle folder) const {
  auto found = folders_.find(folder);
  return found == folders_.end() ? nullptr : &found->second;
}

ErrorNumber MemDisk::NewEntryError(const std::string& dir, const std::string& name) const {
  const Directory& directory = dirs_.at(dir);
  if (!IsUsableHostName(name)) return ErrorNumber::kBadFileName;
  if (directory.files.contains(name) || IsSubdirectory(dir, name)) {
    return ErrorNumber::kFileAlreadyExists;
  }
  if (directory.write_protected) return ErrorNumber::kDiskWriteProtect;
  return ErrorNumber::kNone;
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

const MemDisk::NodePtr* MemDisk::FileAt(const Place& place) const {
  auto dir = dirs_.find(place.dir);
  if (dir == dirs_.end()) return nullptr;
  auto file = dir->second.files.find(place.name);
  return file == dir->second.files.end() ? nullptr : &file->second;
}

SystemFailure MemDisk::Log(DiskCallRecord record, std::string given) {
  SystemFailure result{record.result, 0,
                       record.result == ErrorNumber::kNone ? "" : std::move(given)};
  calls_.push_back(std::move(record));
  return result;
}

void MemDisk::AddDirectory(const std::string& dir) {
  MakeDirectory(NormalDir(dir));
}

void MemDisk::SetWriteProtected(const std::string& dir, bool write_protected) {
  MakeDirectory(NormalDir(dir)).write_protected = write_protected;
}

void MemDisk::AddFile(const std::string& path, std::vector<std::uint8_t> bytes) {
  Place place = Split(path);
  MakeDirectory(place.dir).files[place.name] = NewNode(std::move(bytes));
}

void MemDisk::AddFile(const std::string& path, std::string_view text) {
  AddFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void MemDisk::RemoveFile(const std::string& path) {
  Place place = Split(path);
  auto dir = dirs_.find(place.dir);
  if (dir != dirs_.end()) dir->second.files.erase(place.name);
}

bool MemDisk::AddLink(const std::string& path, const std::string& link) {
  const NodePtr* file = FileAt(Split(path));
  if (file == nullptr) return false;
  const Place place = Split(link);
  MakeDirectory(place.dir).files[place.name] = *file;
  return true;
}

bool MemDisk::SetFileOwner(const std::string& path, std::uint32_t owner, std::uint32_t group,
                           std::uint32_t mode) {
  if (auto dir = dirs_.find(NormalDir(path)); dir != dirs_.end()) {
    dir->second.owner = owner;
    dir->second.group = group;
    dir->second.mode = mode;
    return true;
  }
  const NodePtr* file = FileAt(Split(path));
  if (file == nullptr) return false;
  (*file)->owner = owner;
  (*file)->group = group;
  (*file)->mode = mode;
  return true;
}

bool MemDisk::HasFile(const std::string& path) const {
  return FileAt(Split(path)) != nullptr;
}

std::optional<std::vector<std::uint8_t>> MemDisk::FileBytes(const std::string& path) const {
  const NodePtr* file = FileAt(Split(path));
  if (file == nullptr) return std::nullopt;
  return (*file)->bytes;
}

std::optional<FileFacts> MemDisk::FactsOf(const std::string& path) const {
  FileFacts facts;
  facts.device = 1;
  const std::string normal = NormalDir(path);
  if (auto dir = dirs_.find(normal); dir != dirs_.end()) {
    facts.kind = FileFacts::Kind::kDirectory;
    facts.inode = dir->second.inode;
    facts.owner = dir->second.owner;
    facts.group = dir->second.group;
    facts.mode = dir->second.mode;
    // Its own ".", its name in its parent, and ".." of each subdirectory.
    facts.links = 2 + static_cast<std::uint64_t>(
                          std::count_if(dirs_.begin(), dirs_.end(), [&](const auto& entry) {
                            return entry.first != normal && Split(entry.first).dir == normal;
                          }));
    return facts;
  }
  const NodePtr* file = FileAt(Split(path));
  if (file == nullptr) return std::nullopt;
  return FactsOfNode(**file);
}

FileFacts MemDisk::FactsOfNode(const Node& node) const {
  FileFacts facts;
  facts.kind = FileFacts::Kind::kOrdinary;
  facts.device = 1;
  facts.inode = node.inode;
  facts.owner = node.owner;
  facts.group = node.group;
  facts.mode = node.mode;
  facts.size = node.bytes.size();
  for (const auto& [dir, directory] : dirs_) {
    facts.links += static_cast<std::uint64_t>(
        std::count_if(directory.files.begin(), directory.files.end(),
                      [&](const auto& entry) { return entry.second.get() == &node; }));
  }
  return facts;
}

bool MemDisk::IsLeased(const std::string& path) const {
  const NodePtr* file = FileAt(Split(path));
  return file != nullptr && leases_.contains((*file)->inode);
}

std::vector<std::string> MemDisk::FileNames(const std::string& dir) const {
  std::vector<std::string> names;
  auto found = dirs_.find(NormalDir(dir));
  if (found == dirs_.end()) return names;
  for (const auto& [name, bytes] : found->second.files) names.push_back(name);
  return names;
}

std::vector<DiskCallRecord> MemDisk::FileCloses() const {
  std::vector<DiskCallRecord> closes;
  for (const DiskCallRecord& call : calls_) {
    if (call.call == DiskCall::kClose && !call.on_folder) closes.push_back(call);
  }
  return closes;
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

ErrorNumber MemDisk::MissingDirectoryError(const std::string& dir) const {
  switch (StateOf(dir)) {
    case DirState::kPresent: return ErrorNumber::kNone;
    case DirState::kFile: return ErrorNumber::kDiskNotReady;
    case DirState::kMissing: break;
  }
  return ErrorNumber::kFileNotFound;
}

SystemFailure MemDisk::Size(FileHandle handle, std::uint64_t* size) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return Log({DiskCall::kSize, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  *size = open->second.node->bytes.size();
  return Log({DiskCall::kSize, open->second.path});
}

SystemFailure MemDisk::ReadAt(FileHandle handle, std::uint64_t offset,
                              std::span<std::uint8_t> bytes, std::size_t* count) {
  DiskCallRecord record{DiskCall::kRead, "", offset, bytes.size()};
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  record.path = open->second.path;
  const Bytes& file = open->second.node->bytes;
  std::size_t n = 0;
  if (offset < file.size()) {
    n = std::min(bytes.size(), file.size() - static_cast<std::size_t>(offset));
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), n, bytes.begin());
  }
  *count = n;
  return Log(std::move(record));
}

SystemFailure MemDisk::WriteAt(FileHandle handle, std::uint64_t offset,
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
  Bytes& file = open->second.node->bytes;
  std::size_t end = static_cast<std::size_t>(offset) + bytes.size();
  if (file.size() < end) file.resize(end, 0);  // a hole reads as zeros
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
  return Log(std::move(record));
}

SystemFailure MemDisk::Append(FileHandle handle, std::span<const std::uint8_t> bytes) {
  DiskCallRecord record{DiskCall::kAppend, "", 0, bytes.size()};
  auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.appending) {
    if (open != handles_.end()) record.path = open->second.path;
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  record.path = open->second.path;
  Bytes& file = open->second.node->bytes;
  record.offset = file.size();
  file.insert(file.end(), bytes.begin(), bytes.end());
  return Log(std::move(record));
}

SystemFailure MemDisk::Truncate(FileHandle handle, std::uint64_t length) {
  DiskCallRecord record{DiskCall::kTruncate, "", length};
  auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.writable) {
    if (open != handles_.end()) record.path = open->second.path;
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  record.path = open->second.path;
  open->second.node->bytes.resize(static_cast<std::size_t>(length), 0);
  return Log(std::move(record));
}

SystemFailure MemDisk::Close(FileHandle handle) {
  if (auto folder = folders_.find(handle); folder != folders_.end()) {
    std::string dir = folder->second;
    folders_.erase(folder);
    std::erase_if(folder_locks_, [&](const auto& lock) { return lock.second == handle; });
    return Log({DiskCall::kClose, dir, 0, 0, ErrorNumber::kNone, true});
  }
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return Log({DiskCall::kClose, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  std::string path = open->second.path;
  std::erase_if(leases_, [&](const auto& lease) { return lease.second.holder == handle; });
  handles_.erase(open);
  return Log({DiskCall::kClose, path});
}

SystemFailure MemDisk::Sync(FileHandle handle) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return Log({DiskCall::kSync, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  return Log({DiskCall::kSync, open->second.path});
}

std::optional<FileHandle> MemDisk::OpenWriter(const std::string& path) {
  const Place place = Split(path);
  const NodePtr* file = FileAt(place);
  if (file == nullptr) return std::nullopt;
  return Open(Join(place.dir, place.name), *file, true, true);
}

bool MemDisk::AppendToFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const NodePtr* file = FileAt(Split(path));
  if (file == nullptr) return false;
  (*file)->bytes.insert((*file)->bytes.end(), bytes.begin(), bytes.end());
  return true;
}

bool MemDisk::AppendToInode(std::uint64_t inode, std::span<const std::uint8_t> bytes) {
  NodePtr node;
  for (const auto& [dir, directory] : dirs_) {
    for (const auto& [name, file] : directory.files) {
      if (file->inode == inode) node = file;
    }
  }
  for (const auto& [handle, open] : handles_) {
    if (open.node->inode == inode) node = open.node;
  }
  if (node == nullptr) return false;
  node->bytes.insert(node->bytes.end(), bytes.begin(), bytes.end());
  return true;
}

bool MemDisk::ShrinkFile(const std::string& path, std::size_t length) {
  const NodePtr* file = FileAt(Split(path));
  if (file == nullptr) return false;
  if ((*file)->bytes.size() > length) (*file)->bytes.resize(length);
  return true;
}

SystemFailure MemDisk::OpenFolder(const std::string& dir, FileHandle* folder) {
  std::string normal = NormalDir(dir);
  DiskCallRecord record{DiskCall::kOpenFolder, normal};
  if (StateOf(normal) != DirState::kPresent) {
    record.result = ErrorNumber::kDiskNotReady;
    return Log(std::move(record), dir);
  }
  *folder = next_handle_++;
  folders_[*folder] = normal;
  return Log(std::move(record), dir);
}

SystemFailure MemDisk::ListFolder(FileHandle folder, std::vector<std::string>* names) {
  const std::string* dir = FolderOf(folder);
  DiskCallRecord record{DiskCall::kListFolder, dir == nullptr ? "" : *dir};
  if (dir == nullptr) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  std::vector<std::string> listed = FileNames(*dir);
  for (const auto& [path, directory] : dirs_) {
    if (path != *dir && Split(path).dir == *dir) listed.push_back(Split(path).name);
  }
  *names = std::move(listed);
  return Log(std::move(record));
}

SystemFailure MemDisk::Examine(FileHandle folder, const std::string& name, LinkFacts /*links*/,
                               FileFacts* facts) {
  const std::string* dir = FolderOf(folder);
  DiskCallRecord record{DiskCall::kExamine, dir == nullptr ? name : Join(*dir, name)};
  if (dir == nullptr) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record), name);
  }
  std::optional<FileFacts> found =
      IsUsableHostName(name) ? FactsOf(Join(*dir, name)) : std::nullopt;
  if (!found) {
    record.result = ErrorNumber::kFileNotFound;
    return Log(std::move(record), name);
  }
  *facts = *found;
  return Log(std::move(record), name);
}

SystemFailure MemDisk::ExamineOpen(FileHandle handle, FileFacts* facts) {
  if (const std::string* dir = FolderOf(handle); dir != nullptr) {
    *facts = FactsOf(*dir).value();
    return Log({DiskCall::kExamineOpen, *dir});
  }
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return Log({DiskCall::kExamineOpen, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  *facts = FactsOfNode(*open->second.node);
  return Log({DiskCall::kExamineOpen, open->second.path});
}

SystemFailure MemDisk::ReadLink(FileHandle folder, const std::string& name,
                                std::string* /*target*/) {
  const std::string* dir = FolderOf(folder);
  return Log({DiskCall::kReadLink, dir == nullptr ? name : Join(*dir, name), 0, 0,
              dir == nullptr ? ErrorNumber::kDiskMediaError : ErrorNumber::kFileNotFound},
             name);
}

SystemFailure MemDisk::OpenInFolder(FileHandle folder, const std::string& name, OpenIntent intent,
                                    FileHandle* handle) {
  const std::string* dir = FolderOf(folder);
  DiskCallRecord record{DiskCall::kOpenInFolder, dir == nullptr ? name : Join(*dir, name)};
  if (dir == nullptr) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record), name);
  }
  const NodePtr* file = IsUsableHostName(name) ? FileAt({*dir, name}) : nullptr;
  if (file == nullptr) {
    record.result = ErrorNumber::kFileNotFound;
    return Log(std::move(record), name);
  }
  const bool appending = intent == OpenIntent::kAppendNotFollowing;
  *handle = Open(record.path, *file, appending, appending);
  return Log(std::move(record), name);
}

SystemFailure MemDisk::CreateUnnamed(FileHandle folder, FileHandle* handle, bool* supported) {
  const std::string* dir = FolderOf(folder);
  DiskCallRecord record{DiskCall::kCreateUnnamed, dir == nullptr ? "" : *dir};
  if (dir == nullptr) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record));
  }
  *supported = unnamed_supported_;
  if (!unnamed_supported_) return Log(std::move(record));
  if (dirs_.at(*dir).write_protected) {
    record.result = ErrorNumber::kDiskWriteProtect;
    return Log(std::move(record));
  }
  NodePtr node = NewNode({});
  node->owner = identity_.user;
  node->group = identity_.group;
  node->mode = 0600;
  *handle = Open("", node, true);
  return Log(std::move(record));
}

SystemFailure MemDisk::CreateInFolder(FileHandle folder, const std::string& name,
                                      NewFileAccess access, FileHandle* handle) {
  const std::string* dir = FolderOf(folder);
  DiskCallRecord record{DiskCall::kCreateInFolder, dir == nullptr ? name : Join(*dir, name)};
  if (dir == nullptr) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record), name);
  }
  if (record.result = NewEntryError(*dir, name); record.result != ErrorNumber::kNone) {
    return Log(std::move(record), name);
  }
  NodePtr node = NewNode({});
  node->owner = identity_.user;
  node->group = identity_.group;
  // The umask of a usual session, 022.
  node->mode = access == NewFileAccess::kOwnerOnly ? 0600 : 0644;
  dirs_.at(*dir).files[name] = node;
  *handle = Open(record.path, node, true);
  return Log(std::move(record), name);
}

SystemFailure MemDisk::LinkInFolder(FileHandle handle, FileHandle folder, const std::string& name) {
  const std::string* dir = FolderOf(folder);
  DiskCallRecord record{DiskCall::kLinkInFolder, dir == nullptr ? name : Join(*dir, name)};
  auto open = handles_.find(handle);
  if (dir == nullptr || open == handles_.end()) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record), name);
  }
  if (record.result = NewEntryError(*dir, name); record.result != ErrorNumber::kNone) {
    return Log(std::move(record), name);
  }
  dirs_.at(*dir).files[name] = open->second.node;
  if (open->second.path.empty()) open->second.path = record.path;
  return Log(std::move(record), name);
}

SystemFailure MemDisk::PublishInFolder(FileHandle folder, const std::string& from,
                                       const std::string& to, bool* from_left) {
  const std::string* dir = FolderOf(folder);
  DiskCallRecord record{
      DiskCall::kPublishInFolder,
      dir == nullptr ? from + " -> " + to : Join(*dir, from) + " -> " + Join(*dir, to)};
  *from_left = false;
  if (dir == nullptr) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record), from);
  }
  auto& files = dirs_.at(*dir).files;
  if (!files.contains(from)) {
    record.result = ErrorNumber::kFileNotFound;
  } else if (record.result = NewEntryError(*dir, to); record.result == ErrorNumber::kNone) {
    files[to] = files.at(from);
    files.erase(from);
  }
  return Log(std::move(record), from);
}

SystemFailure MemDisk::RemoveFromFolder(FileHandle folder, const std::string& name) {
  const std::string* dir = FolderOf(folder);
  DiskCallRecord record{DiskCall::kRemoveFromFolder, dir == nullptr ? name : Join(*dir, name)};
  if (dir == nullptr) {
    record.result = ErrorNumber::kDiskMediaError;
  } else if (!dirs_.at(*dir).files.contains(name)) {
    record.result = ErrorNumber::kFileNotFound;
  } else if (dirs_.at(*dir).write_protected) {
    record.result = ErrorNumber::kDiskWriteProtect;
  } else {
    dirs_.at(*dir).files.erase(name);
  }
  return Log(std::move(record), name);
}

SystemFailure MemDisk::SyncFolder(FileHandle folder) {
  const std::string* dir = FolderOf(folder);
  return Log({DiskCall::kSyncFolder, dir == nullptr ? "" : *dir, 0, 0,
              dir == nullptr ? ErrorNumber::kDiskMediaError : ErrorNumber::kNone});
}

SystemFailure MemDisk::SetOwnership(FileHandle handle, std::uint32_t owner, std::uint32_t group,
                                    std::uint32_t mode) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return Log({DiskCall::kSetOwnership, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  DiskCallRecord record{DiskCall::kSetOwnership, open->second.path};
  Node& node = *open->second.node;
  const std::uint32_t new_owner = owner == kSameOwner ? node.owner : owner;
  const std::uint32_t new_group = group == kSameOwner ? node.group : group;
  const bool member = new_group == identity_.group ||
                      std::find(identity_.groups.begin(), identity_.groups.end(), new_group) !=
                          identity_.groups.end();
  const bool allowed =
      identity_.privileged || (node.owner == identity_.user && new_owner == node.owner &&
                               (new_group == node.group || member));
  if (!allowed) {
    record.result = ErrorNumber::kDiskWriteProtect;
    return Log(std::move(record));
  }
  node.owner = new_owner;
  node.group = new_group;
  node.mode = mode & 07777;
  return Log(std::move(record));
}

SystemFailure MemDisk::ExchangeInFolder(FileHandle folder, const std::string& a,
                                        const std::string& b, bool* supported) {
  const std::string* dir = FolderOf(folder);
  DiskCallRecord record{DiskCall::kExchangeInFolder,
                        dir == nullptr ? a + " <-> " + b : Join(*dir, a) + " <-> " + Join(*dir, b)};
  *supported = exchange_supported_;
  if (dir == nullptr) {
    record.result = ErrorNumber::kDiskMediaError;
    return Log(std::move(record), a);
  }
  if (!exchange_supported_) return Log(std::move(record), a);
  auto& files = dirs_.at(*dir).files;
  if (IsSubdirectory(*dir, a) || IsSubdirectory(*dir, b)) {
    record.result = ErrorNumber::kDiskMediaError;  // only files swap here
  } else if (!files.contains(a) || !files.contains(b)) {
    record.result = ErrorNumber::kFileNotFound;
  } else if (dirs_.at(*dir).write_protected) {
    record.result = ErrorNumber::kDiskWriteProtect;
  } else {
    std::swap(files.at(a), files.at(b));
  }
  return Log(std::move(record), a);
}

SystemFailure MemDisk::LockFolder(FileHandle folder, bool* locked) {
  const std::string* dir = FolderOf(folder);
  if (dir == nullptr) {
    return Log({DiskCall::kLockFolder, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  const auto [lock, added] = folder_locks_.try_emplace(dirs_.at(*dir).inode, folder);
  *locked = added || lock->second == folder;
  return Log({DiskCall::kLockFolder, *dir});
}

SystemFailure MemDisk::UnlockFolder(FileHandle folder) {
  const std::string* dir = FolderOf(folder);
  if (dir == nullptr) {
    return Log({DiskCall::kUnlockFolder, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  std::erase_if(folder_locks_, [&](const auto& lock) { return lock.second == folder; });
  return Log({DiskCall::kUnlockFolder, *dir});
}

SystemFailure MemDisk::TakeWriteLease(FileHandle handle, bool* taken, bool* supported) {
  *taken = false;
  *supported = true;
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return Log({DiskCall::kTakeWriteLease, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  const NodePtr& node = open->second.node;
  const bool alone = std::none_of(handles_.begin(), handles_.end(), [&](const auto& other) {
    return other.first != handle && other.second.node == node;
  });
  if (alone) {
    leases_.insert_or_assign(node->inode, Lease{handle});
    *taken = true;
  }
  return Log({DiskCall::kTakeWriteLease, open->second.path});
}

SystemFailure MemDisk::ReleaseLease(FileHandle handle, bool* broken) {
  auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return Log({DiskCall::kReleaseLease, "", 0, 0, ErrorNumber::kDiskMediaError});
  }
  auto lease = leases_.find(open->second.node->inode);
  if (lease == leases_.end() || lease->second.holder != handle) {
    *broken = true;  // nothing held: nothing proves the file was left alone
  } else {
    *broken = lease->second.broken;
    leases_.erase(lease);
  }
  return Log({DiskCall::kReleaseLease, open->second.path});
}

}  // namespace logsnip
