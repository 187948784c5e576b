// SPDX-License-Identifier: MIT
#include "log/drives.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "codepage/cp437.h"
#include "errors/error_number.h"
#include "errors/system_failure.h"
#include "log/letter_case.h"

namespace logsnip {

namespace {

// The host name of a designated name: bytes below 128 as they are, the
// others as the UTF-8 of their code page 437 characters.
std::string HostName(const std::string& designated) {
  std::string host;
  for (char c : designated) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 128) {
      host += c;
    } else {
      host += Cp437Glyph(byte);
    }
  }
  return host;
}

}  // namespace

std::string DriveVariable(int drive) {
  std::string variable = "LOGSNIP_DRIVE_";
  variable += static_cast<char>('A' + drive - 1);
  return variable;
}

Drives::Drives(Disk& disk, DriveDirectories directories)
    : disk_(disk), directories_(std::move(directories)) {}

DriveDirectories Drives::DirectoriesFromEnvironment() {
  DriveDirectories directories;
  for (int drive = 1; drive < kDriveCount; ++drive) {
    if (const char* value = std::getenv(DriveVariable(drive).c_str()); value != nullptr) {
      directories[static_cast<std::size_t>(drive)] = value;
    }
  }
  return directories;
}

std::string Drives::Directory(const NameField& field) const {
  if (field.drive < 0 || field.drive >= kDriveCount) Raise(ErrorNumber::kBadFileName);
  const std::string& dir = directories_[static_cast<std::size_t>(field.drive)];
  if (!dir.empty()) return dir;
  if (field.drive == 0) return ".";
  Raise(ErrorNumber::kDiskNotReady);
}

// Opens the folder on construction (raising the disk's error) and closes
// it on destruction, whatever the close says.
class Drives::OpenedFolder {
 public:
  OpenedFolder(Disk& disk, const std::string& dir) : disk_(disk) {
    RaiseIfFailed(disk_.OpenFolder(dir, &handle_));
  }
  OpenedFolder(const OpenedFolder&) = delete;
  OpenedFolder& operator=(const OpenedFolder&) = delete;
  ~OpenedFolder() {
    // Nothing was written through it: a failed close loses nothing.
    static_cast<void>(disk_.Close(handle_));
  }
  FileHandle handle() const { return handle_; }

 private:
  Disk& disk_;
  FileHandle handle_ = -1;
};

std::optional<std::string> Drives::Find(OpenedFolder& folder, const std::string& name) {
  std::vector<std::string> names;
  RaiseIfFailed(disk_.ListFolder(folder.handle(), &names));
  for (const std::string& candidate : CaseMatches(names, name)) {
    FileFacts facts;
    const SystemFailure examined =
        disk_.Examine(folder.handle(), candidate, LinkFacts::kOfItsTarget, &facts);
    if (examined == ErrorNumber::kFileNotFound) continue;  // gone since the listing
    RaiseIfFailed(examined);
    if (facts.kind == FileFacts::Kind::kOrdinary) return candidate;
  }
  return std::nullopt;
}

std::string Drives::FindExisting(const NameField& field) {
  const std::string dir = Directory(field);
  const std::string name = HostName(DesignatedName(field));
  if (!IsUsableHostName(name)) Raise(ErrorNumber::kFileNotFound);
  OpenedFolder folder(disk_, dir);
  std::optional<std::string> found = Find(folder, name);
  if (!found) Raise(ErrorNumber::kFileNotFound);
  return *found;
}

RecordFile Drives::OpenExisting(const NameField& field) {
  const std::string dir = Directory(field);
  const std::string name = HostName(DesignatedName(field));
  if (!IsUsableHostName(name)) Raise(ErrorNumber::kFileNotFound);
  OpenedFolder folder(disk_, dir);
  std::optional<std::string> found = Find(folder, name);
  if (!found) Raise(ErrorNumber::kFileNotFound);
  return RecordFile::OpenInFolder(disk_, folder.handle(), *found);
}

RecordFile Drives::CreateNew(const NameField& field) {
  const std::string dir = Directory(field);
  const std::string name = HostName(DesignatedName(field));
  if (!IsUsableHostName(name)) Raise(ErrorNumber::kBadFileName);
  OpenedFolder folder(disk_, dir);
  if (Find(folder, name)) Raise(ErrorNumber::kFileAlreadyExists);
  return RecordFile::CreateInFolder(disk_, folder.handle(), name, NewFileAccess::kAsUmaskLets, dir);
}

bool Drives::SameDirectory(const NameField& a, const NameField& b) {
  const std::string dir_a = Directory(a);
  const std::string dir_b = Directory(b);
  OpenedFolder folder_a(disk_, dir_a);
  OpenedFolder folder_b(disk_, dir_b);
  FileFacts facts_a;
  FileFacts facts_b;
  RaiseIfFailed(disk_.ExamineOpen(folder_a.handle(), &facts_a));
  RaiseIfFailed(disk_.ExamineOpen(folder_b.handle(), &facts_b));
  return facts_a.SameFileAs(facts_b);
}

void Drives::SyncDirectory(const std::string& dir) {
  OpenedFolder folder(disk_, dir);
  RaiseIfFailed(disk_.SyncFolder(folder.handle()));
}

std::string Drives::HostNameOf(const NameField& field) {
  return HostName(DesignatedName(field));
}

}  // namespace logsnip
