// SPDX-License-Identifier: MIT
#include "command_line/failure_hint.h"

#include "command_line/core_calls.h"
#include "command_line/name_text.h"
#include "log/callers_names.h"
#include "log/disk.h"
#include "log/name_field.h"
#include "log/record_file.h"

namespace logsnip {
namespace {

// Whether `path` is a folder: SameDirectory answers only for folders.
bool IsFolder(Disk& disk, const std::string& path) {
  bool same = false;
  return disk.SameDirectory(path, path, &same) == ErrorNumber::kNone;
}

// Whether `name` designates a folder where a file was looked for or was
// to be made. False for a name that an ordinary file has.
bool NamesFolder(Drives& drives, std::string_view name) {
  std::string path;
  if (CoreCall(drives.disk(), JobAction::kCheckName, name,
               [&] { path = drives.PathForNew(ParseNameField(name)); })) {
    return false;
  }
  return IsFolder(drives.disk(), path);
}

// Why `name` of the current folder, where an ordinary file was looked
// for and not found, is none: a symbolic link that leads to none, or an
// entry of another kind (a named pipe, a device). "" when there is no
// such entry, or it is a folder (said apart), or it cannot be examined.
std::string NotAFileReason(Disk& disk, const std::string& name) {
  FileHandle folder{};
  if (disk.OpenFolder(".", &folder) != ErrorNumber::kNone) return "";
  FileFacts facts;
  std::string target;
  std::string reason;
  if (disk.Examine(folder, name, &facts) == ErrorNumber::kNone) {
    if (facts.kind == FileFacts::Kind::kSymbolicLink &&
        disk.ReadLink(folder, name, &target) == ErrorNumber::kNone) {
      reason = name + " is a symbolic link to " + ShownName(target) + ", which is no ordinary file";
    } else if (facts.kind == FileFacts::Kind::kOther) {
      reason = name + " is no ordinary file (a named pipe, a device or a socket)";
    }
  }
  disk.Close(folder);
  return reason;
}

// The variable behind the drive of `name`, "" for the current drive.
std::string DriveHint(Drives& drives, std::string_view name) {
  NameField field;
  if (CoreCall(drives.disk(), JobAction::kCheckName, name, [&] { field = ParseNameField(name); })) {
    return "";
  }
  if (field.drive == 0) return "";
  const std::string variable = DriveVariable(field.drive);
  const std::string drive = std::string(1, static_cast<char>('A' + field.drive - 1)) + ":";
  if (CoreCall(drives.disk(), JobAction::kOpenFolder, name,
               [&] { static_cast<void>(drives.Directory(field)); })) {
    return "set " + variable + " to the folder of drive " + drive;
  }
  return variable + " names the folder of drive " + drive;
}

}  // namespace

std::string FailureHint(Drives& drives, const FailureScene& scene) {
  const bool about_saved = scene.what == scene.saved_name;
  if (!about_saved && scene.what != kCallersName && scene.what != kNewCallersName) return "";
  switch (scene.number) {
    case ErrorNumber::kBadFileName:
      if (!about_saved) return "";
      if (scene.what.empty()) return "--saved needs a name";
      if (scene.what.find('/') != std::string_view::npos) {
        return "a name holds no \"/\": give the folder by -C DIR or a drive letter";
      }
      return "";
    case ErrorNumber::kDiskNotReady: return DriveHint(drives, scene.what);
    case ErrorNumber::kFileNotFound:
      if (NamesFolder(drives, scene.what))
        return ShownName(scene.what) + " is a folder, not a file";
      return scene.what == kCallersName ? NotAFileReason(drives.disk(), std::string(kCallersName))
                                        : "";
    case ErrorNumber::kFileAlreadyExists:
      if (NamesFolder(drives, scene.what))
        return ShownName(scene.what) + " is a folder, not a file";
      return about_saved ? "logsnip writes over no file: move it away, or give --saved another name"
                         : "logsnip writes over no file: move it away";
    case ErrorNumber::kOverflow:
      if (scene.what != kCallersName || scene.callers_records <= kMaxRecordNumber) return "";
      return std::string(kCallersName) + " holds " + std::to_string(scene.callers_records) +
             " records, more than the " + std::to_string(kMaxRecordNumber) +
             " that logsnip can split";
    default: return "";
  }
}

}  // namespace logsnip
