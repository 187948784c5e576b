// SPDX-License-Identifier: MIT
#include "command_line/failure_hint.h"

#include "command_line/name_text.h"
#include "log/callers_names.h"
#include "log/disk.h"
#include "log/name_field.h"

namespace logsnip {
namespace {

// Whether `name` designates a folder where a file was looked for or was
// to be made: the entry of that name in its drive's folder, followed
// where it is a symbolic link.
bool NamesFolder(Drives& drives, std::string_view name) {
  NameField field;
  std::string dir;
  if (ParseNameField(name, &field) != ErrorNumber::kNone || !drives.Directory(field, &dir).ok()) {
    return false;
  }
  const std::string host = Drives::HostNameOf(field);
  if (!IsUsableHostName(host)) return false;
  Disk& disk = drives.disk();
  FileHandle folder{};
  if (!disk.OpenFolder(dir, &folder).ok()) return false;
  FileFacts facts;
  const bool is_folder = disk.Examine(folder, host, LinkFacts::kOfItsTarget, &facts).ok() &&
                         facts.kind == FileFacts::Kind::kDirectory;
  static_cast<void>(disk.Close(folder));
  return is_folder;
}

// Why `name` of the current folder, where an ordinary file was looked
// for and not found, is none: a symbolic link that leads to none, or an
// entry of another kind (a named pipe, a device). "" when there is no
// such entry, or it is a folder (said apart), or it cannot be examined.
std::string NotAFileReason(Disk& disk, const std::string& name) {
  FileHandle folder{};
  if (!disk.OpenFolder(".", &folder).ok()) return "";
  FileFacts facts;
  std::string target;
  std::string reason;
  if (disk.Examine(folder, name, LinkFacts::kOfTheLink, &facts).ok()) {
    if (facts.kind == FileFacts::Kind::kSymbolicLink && disk.ReadLink(folder, name, &target).ok()) {
      reason = name + " is a symbolic link to " + ShownName(target) + ", which is no ordinary file";
    } else if (facts.kind == FileFacts::Kind::kOther) {
      reason = name + " is no ordinary file (a named pipe, a device or a socket)";
    }
  }
  static_cast<void>(disk.Close(folder));
  return reason;
}

// The variable behind the drive of `name`, "" for the current drive.
std::string DriveHint(Drives& drives, std::string_view name) {
  NameField field;
  if (ParseNameField(name, &field) != ErrorNumber::kNone) return "";
  if (field.drive == 0) return "";
  const std::string variable = DriveVariable(field.drive);
  const std::string drive = std::string(1, static_cast<char>('A' + field.drive - 1)) + ":";
  if (std::string dir; !drives.Directory(field, &dir).ok()) {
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
    default: return "";
  }
}

}  // namespace logsnip
