// SPDX-License-Identifier: MIT
#include "log/drives.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "codepage/cp437.h"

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

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  if (dir.ends_with('/')) return dir + name;
  return dir + "/" + name;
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

ErrorNumber Drives::Directory(const NameField& field, std::string* dir) const {
  if (field.drive < 0 || field.drive >= kDriveCount) return ErrorNumber::kBadFileName;
  const std::string& set = directories_[static_cast<std::size_t>(field.drive)];
  if (!set.empty()) {
    *dir = set;
  } else if (field.drive == 0) {
    *dir = ".";
  } else {
    return ErrorNumber::kDiskNotReady;
  }
  return ErrorNumber::kNone;
}

ErrorNumber Drives::FindExisting(const NameField& field, std::string* path) {
  std::string dir;
  if (ErrorNumber error = Directory(field, &dir); error != ErrorNumber::kNone) return error;
  std::string name = HostName(DesignatedName(field));
  if (!IsUsableHostName(name)) return ErrorNumber::kFileNotFound;
  std::string found;
  if (ErrorNumber error = disk_.Find(dir, name, &found); error != ErrorNumber::kNone) {
    return error;
  }
  *path = JoinPath(dir, found);
  return ErrorNumber::kNone;
}

ErrorNumber Drives::SameDirectory(const NameField& a, const NameField& b, bool* same) {
  std::string dir_a;
  std::string dir_b;
  if (ErrorNumber error = Directory(a, &dir_a); error != ErrorNumber::kNone) return error;
  if (ErrorNumber error = Directory(b, &dir_b); error != ErrorNumber::kNone) return error;
  return disk_.SameDirectory(dir_a, dir_b, same);
}

std::string Drives::HostNameOf(const NameField& field) {
  return HostName(DesignatedName(field));
}

ErrorNumber Drives::PathForNew(const NameField& field, std::string* path) {
  std::string dir;
  if (ErrorNumber error = Directory(field, &dir); error != ErrorNumber::kNone) return error;
  std::string name = HostName(DesignatedName(field));
  if (!IsUsableHostName(name)) return ErrorNumber::kBadFileName;
  std::string found;
  ErrorNumber error = disk_.Find(dir, name, &found);
  if (error == ErrorNumber::kNone) return ErrorNumber::kFileAlreadyExists;
  if (error != ErrorNumber::kFileNotFound) return error;
  *path = JoinPath(dir, name);
  return ErrorNumber::kNone;
}

}  // namespace logsnip
