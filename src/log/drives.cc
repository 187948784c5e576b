// SPDX-License-Identifier: MIT
#include "log/drives.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "codepage/cp437.h"
#include "errors/error_number.h"

namespace logsnip {

namespace {

// The host name of a designated name: bytes below 128 as they are, the
// others as the UTF-8 of their code page 437 characters.
std::string HostName(const std::string& designated) {
  std::string host;
  for (char c : designated) {
    // Plain char may be signed: byte 130 would then read as -126, pass the test below 128 and be
    // copied raw instead of converted.
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 128) {
      host += c;
    } else {
      host += Cp437Glyph(byte);
    }
  }
  return host;
}

// A name in "." stays bare, and a directory ending in "/" gets no second one: "logs" and "A.TXT"
// give "logs/A.TXT".
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  if (dir.ends_with('/')) return dir + name;
  return dir + "/" + name;
}

}  // namespace

// Drive 1 gives 'A' and drive 25 gives 'Y'. The range is not checked: drive 0 would give '@'.
std::string DriveVariable(int drive) {
  std::string variable = "LOGSNIP_DRIVE_";
  variable += static_cast<char>('A' + drive - 1);
  return variable;
}

Drives::Drives(Disk& disk, DriveDirectories directories)
    : disk_(disk), directories_(std::move(directories)) {}

DriveDirectories Drives::DirectoriesFromEnvironment() {
  DriveDirectories directories;
  // Starting at 1 leaves entry 0 empty, which Directory turns into ".". A variable set to an empty
  // text counts as no directory.
  for (int drive = 1; drive < kDriveCount; ++drive) {
    if (const char* value = std::getenv(DriveVariable(drive).c_str()); value != nullptr) {
      directories[static_cast<std::size_t>(drive)] = value;
    }
  }
  return directories;
}

std::string Drives::Directory(const NameField& field) const {
  // The range test comes first because the number is used as an index right after it.
  if (field.drive < 0 || field.drive >= kDriveCount) Raise(ErrorNumber::kBadFileName);
  const std::string& dir = directories_[static_cast<std::size_t>(field.drive)];
  if (!dir.empty()) return dir;
  if (field.drive == 0) return ".";
  Raise(ErrorNumber::kDiskNotReady);
}

std::string Drives::FindExisting(const NameField& field) {
  std::string dir = Directory(field);
  std::string name = HostName(DesignatedName(field));
  // The drive is resolved before the name is judged, so a drive that is not ready is reported
  // ahead of an unusable name.
  if (!IsUsableHostName(name)) Raise(ErrorNumber::kFileNotFound);
  std::string found;
  if (ErrorNumber error = disk_.Find(dir, name, &found); error != ErrorNumber::kNone) {
    Raise(error);
  }
  // Uses the spelling found on the disk, which may differ in case from the designated name.
  return JoinPath(dir, found);
}

bool Drives::SameDirectory(const NameField& a, const NameField& b) {
  bool same = false;
  if (ErrorNumber error = disk_.SameDirectory(Directory(a), Directory(b), &same);
      error != ErrorNumber::kNone) {
    Raise(error);
  }
  return same;
}

std::string Drives::HostNameOf(const NameField& field) {
  return HostName(DesignatedName(field));
}

std::string Drives::PathForNew(const NameField& field) {
  std::string dir = Directory(field);
  std::string name = HostName(DesignatedName(field));
  if (!IsUsableHostName(name)) Raise(ErrorNumber::kBadFileName);
  std::string found;
  ErrorNumber error = disk_.Find(dir, name, &found);
  // A successful find is the failure here, and only kFileNotFound lets the path through. Nothing
  // is created or reserved.
  if (error == ErrorNumber::kNone) Raise(ErrorNumber::kFileAlreadyExists);
  if (error != ErrorNumber::kFileNotFound) Raise(error);
  return JoinPath(dir, name);
}

}  // namespace logsnip
