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
  // The result can be longer in bytes than the designated name: byte 0x81, "ü" in code page 437,
  // becomes the two bytes C3 BC.
  std::string host;
  for (char c : designated) {
    // Where char is signed, bytes 128 to 255 are negative; without the cast they would pass the
    // test below and skip the conversion.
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
  // Drive 1 gives 'A' and drive 25 gives 'Y'. The range is not checked here, so the caller keeps
  // to it.
  variable += static_cast<char>('A' + drive - 1);
  return variable;
}

// A folder opened by Open and closed on destruction, whatever the close
// says.
class Drives::OpenedFolder {
 public:
  explicit OpenedFolder(Disk& disk) : disk_(disk) {}
  // A copy would close the same handle a second time.
  OpenedFolder(const OpenedFolder&) = delete;
  OpenedFolder& operator=(const OpenedFolder&) = delete;
  ~OpenedFolder() {
    // Nothing was written through it: a failed close loses nothing.
    if (handle_ >= 0) static_cast<void>(disk_.Close(handle_));
  }
  // Opens directory `dir`; returns the disk's failure, nothing open.
  SystemFailure Open(const std::string& dir) {
    FileHandle handle = -1;
    SystemFailure failure = disk_.OpenFolder(dir, &handle);
    // The handle is taken over only on success, so the destructor closes nothing after a failed
    // open. Call Open once per object, as a second success would overwrite the first handle
    // unclosed.
    if (failure.ok()) handle_ = handle;
    return failure;
  }
  FileHandle handle() const { return handle_; }

 private:
  Disk& disk_;
  FileHandle handle_ = -1;
};

Drives::Drives(Disk& disk, DriveDirectories directories)
    : disk_(disk), directories_(std::move(directories)) {}

DriveDirectories Drives::DirectoriesFromEnvironment() {
  DriveDirectories directories;
  // Starts at 1, so entry 0 stays empty and Directory falls back to "." for drive 0. A variable
  // set to nothing counts the same as one that is not set.
  for (int drive = 1; drive < kDriveCount; ++drive) {
    if (const char* value = std::getenv(DriveVariable(drive).c_str()); value != nullptr) {
      directories[static_cast<std::size_t>(drive)] = value;
    }
  }
  return directories;
}

SystemFailure Drives::Directory(const NameField& field, std::string* dir) const {
  // Must come before the look-up below, which uses the drive number as an index.
  if (field.drive < 0 || field.drive >= kDriveCount) return Refusal(ErrorNumber::kBadFileName);
  const std::string& set = directories_[static_cast<std::size_t>(field.drive)];
  if (!set.empty()) {
    *dir = set;
  } else if (field.drive == 0) {
    *dir = ".";
  } else {
    return Refusal(ErrorNumber::kDiskNotReady);
  }
  return {};
}

SystemFailure Drives::Find(const OpenedFolder& folder, const std::string& name,
                           std::optional<std::string>* found) {
  std::vector<std::string> names;
  if (SystemFailure listed = disk_.ListFolder(folder.handle(), &names); !listed.ok()) {
    return listed;
  }
  // Candidates come in order of preference, and the first ordinary file wins. A folder "LOG"
  // therefore does not hide a file "log" when "LOG" is looked up.
  for (const std::string& candidate : CaseMatches(names, name)) {
    FileFacts facts;
    SystemFailure examined =
        disk_.Examine(folder.handle(), candidate, LinkFacts::kOfItsTarget, &facts);
    if (examined == ErrorNumber::kFileNotFound) continue;  // gone since the listing
    if (!examined.ok()) return examined;
    if (facts.kind == FileFacts::Kind::kOrdinary) {
      *found = candidate;
      return {};
    }
  }
  // Clears whatever the caller's variable held, so that success with nothing found cannot be
  // mistaken for a match.
  found->reset();
  return {};
}

// The folder belongs to the caller and stays open after the return, so the caller can open or
// create the file in the very folder that was searched. `looked` is filled step by step and is
// complete only on success.
SystemFailure Drives::LookUp(const NameField& field, ErrorNumber unusable, OpenedFolder* folder,
                             LookedUp* looked) {
  if (SystemFailure failure = Directory(field, &looked->dir); !failure.ok()) return failure;
  looked->host_name = HostName(DesignatedName(field));
  if (!IsUsableHostName(looked->host_name)) return Refusal(unusable);
  if (SystemFailure failure = folder->Open(looked->dir); !failure.ok()) return failure;
  return Find(*folder, looked->host_name, &looked->found);
}

SystemFailure Drives::FindExisting(const NameField& field, std::string* name) {
  OpenedFolder folder(disk_);
  LookedUp looked;
  // Two outcomes share this branch: the look-up failed, or it succeeded and found nothing. Only
  // the second becomes kFileNotFound; a failure goes back as it came.
  if (SystemFailure failure = LookUp(field, ErrorNumber::kFileNotFound, &folder, &looked);
      !failure.ok() || !looked.found) {
    return failure.ok() ? Refusal(ErrorNumber::kFileNotFound) : failure;
  }
  *name = *looked.found;
  return {};
}

SystemFailure Drives::OpenExisting(const NameField& field, std::optional<RecordFile>* file) {
  OpenedFolder folder(disk_);
  LookedUp looked;
  if (SystemFailure failure = LookUp(field, ErrorNumber::kFileNotFound, &folder, &looked);
      !failure.ok() || !looked.found) {
    return failure.ok() ? Refusal(ErrorNumber::kFileNotFound) : failure;
  }
  // Opens through the folder's handle rather than its path, so a path that leads elsewhere by now
  // makes no difference. The folder closes only after this call returns.
  return RecordFile::OpenInFolder(disk_, folder.handle(), *looked.found, file);
}

SystemFailure Drives::CreateNew(const NameField& field, std::optional<RecordFile>* file) {
  OpenedFolder folder(disk_);
  LookedUp looked;
  // Here a match is the obstacle: an ordinary file "calls" makes a request for "CALLS" fail with
  // kFileAlreadyExists. Find passes over anything that is not an ordinary file, so a folder of
  // that name is left for CreateInFolder to meet.
  if (SystemFailure failure = LookUp(field, ErrorNumber::kBadFileName, &folder, &looked);
      !failure.ok() || looked.found) {
    return failure.ok() ? Refusal(ErrorNumber::kFileAlreadyExists) : failure;
  }
  return RecordFile::CreateInFolder(disk_, folder.handle(), looked.host_name,
                                    NewFileAccess::kAsUmaskLets, std::move(looked.dir), file);
}

// Resolves both drives before opening either folder, then compares what the open folders are
// instead of their paths. Both stay open until the comparison is done, so the system cannot give
// the identity of one to something else in between.
SystemFailure Drives::SameDirectory(const NameField& a, const NameField& b, bool* same) {
  std::string dir_a;
  std::string dir_b;
  if (SystemFailure failure = Directory(a, &dir_a); !failure.ok()) return failure;
  if (SystemFailure failure = Directory(b, &dir_b); !failure.ok()) return failure;
  OpenedFolder folder_a(disk_);
  if (SystemFailure failure = folder_a.Open(dir_a); !failure.ok()) return failure;
  OpenedFolder folder_b(disk_);
  if (SystemFailure failure = folder_b.Open(dir_b); !failure.ok()) return failure;
  FileFacts facts_a;
  FileFacts facts_b;
  if (SystemFailure failure = disk_.ExamineOpen(folder_a.handle(), &facts_a); !failure.ok()) {
    return failure;
  }
  if (SystemFailure failure = disk_.ExamineOpen(folder_b.handle(), &facts_b); !failure.ok()) {
    return failure;
  }
  *same = facts_a.SameFileAs(facts_b);
  return {};
}

SystemFailure Drives::SyncDirectory(const std::string& dir) {
  OpenedFolder folder(disk_);
  if (SystemFailure failure = folder.Open(dir); !failure.ok()) return failure;
  return disk_.SyncFolder(folder.handle());
}

std::string Drives::HostNameOf(const NameField& field) {
  return HostName(DesignatedName(field));
}

}  // namespace logsnip
