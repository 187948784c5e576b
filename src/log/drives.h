// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DRIVES_H_
#define LOGSNIP_LOG_DRIVES_H_

#include <array>
#include <optional>
#include <string>

#include "log/disk.h"
#include "log/name_field.h"

namespace logsnip {

// The directory of each drive, by drive number (see NameField).
using DriveDirectories = std::array<std::string, kDriveCount>;

// The environment variable that names the directory of drive `drive`
// (1 to 25): LOGSNIP_DRIVE_A to LOGSNIP_DRIVE_Y.
std::string DriveVariable(int drive);

// Where files of each drive live and how a name field becomes a file on
// the host. Drive 0 (and "@:") is the current directory; drive X is the
// directory that LOGSNIP_DRIVE_X names, and a drive without one is not
// ready. A host file name is the designated name with bytes 128 to 255
// turned from code page 437 into UTF-8.
class Drives {
 public:
  // `directories[d]` is the directory of drive d (1 = A ... 25 = Y) or empty;
  // an empty `directories[0]` makes drive 0 the current directory ".".
  Drives(Disk& disk, DriveDirectories directories);
  // Reads LOGSNIP_DRIVE_A ... LOGSNIP_DRIVE_Y from the environment.
  static DriveDirectories DirectoriesFromEnvironment();

  Disk& disk() { return disk_; }

  // Puts the directory of the field's drive into `*dir`; returns
  // kDiskNotReady for a drive that has none (kBadFileName for no drive).
  [[nodiscard]] ErrorNumber Directory(const NameField& field, std::string* dir) const;
  // Puts the path of the ordinary file that the field designates, found
  // without regard to letter case (an exact match wins), into `*path`.
  // Returns kFileNotFound when there is none or the name is no file name
  // on the host (empty, "/" in it, "." or ".."), and the disk's error when
  // the drive cannot be read.
  [[nodiscard]] ErrorNumber FindExisting(const NameField& field, std::string* path);
  // Puts whether the directories of the two fields' drives are one
  // directory, however their paths are spelt, into `*same`. Returns
  // kDiskNotReady for a drive that has no directory or whose directory is
  // missing, and the disk's error when one cannot be examined.
  [[nodiscard]] ErrorNumber SameDirectory(const NameField& a, const NameField& b, bool* same);
  // The name that the field's file has in its drive's directory: the
  // designated name as a host name (possibly empty, or no usable name).
  static std::string HostNameOf(const NameField& field);
  // Puts the path at which a new file for the field is to be created into
  // `*path`. Returns kBadFileName for a name the host cannot hold in the
  // drive's directory (empty, "/" in it, "." or ".."), kFileAlreadyExists
  // when a file of that name exists in any letter case, kDiskNotReady for
  // a drive without a directory, and the disk's error.
  [[nodiscard]] ErrorNumber PathForNew(const NameField& field, std::string* path);

 private:
  Disk& disk_;
  DriveDirectories directories_;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DRIVES_H_
