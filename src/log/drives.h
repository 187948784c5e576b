// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DRIVES_H_
#define LOGSNIP_LOG_DRIVES_H_

#include <array>
#include <optional>
#include <string>

#include "errors/system_failure.h"
#include "log/disk.h"
#include "log/name_field.h"
#include "log/record_file.h"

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
// turned from code page 437 into UTF-8. Each call opens the drive's
// directory (OpenFolder) for itself and closes it before it returns, so
// that each step of a run finds the directory as its path leads now; a
// failure to close a folder, which was only read, is no failure of the step.
// Every call returns its failure, ok() on success: a disk error with what
// the system said, a refusal of its own with its number alone.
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
  SystemFailure Directory(const NameField& field, std::string* dir) const;
  // Puts the name, as its drive's directory holds it, of the ordinary file
  // that the field designates, found without regard to letter case (an
  // exact match wins; a symbolic link counts as what it points to), into
  // `*name`. Returns kFileNotFound when there is none or the name is no
  // file name on the host (empty, "/" in it, "." or ".."), and the disk's
  // failure when the drive cannot be read.
  SystemFailure FindExisting(const NameField& field, std::string* name);
  // Opens the file that FindExisting finds for reading into `*file`.
  // Returns as FindExisting does, and the disk's failure of opening it,
  // `*file` untouched.
  SystemFailure OpenExisting(const NameField& field, std::optional<RecordFile>* file);
  // Creates a new file for the field in its drive's directory, for
  // writing, its permission bits those of 0666 less the umask, into
  // `*file`. Returns kBadFileName for a name the host cannot hold there
  // (empty, "/" in it, "." or ".."), kFileAlreadyExists when a file of that
  // name exists in any letter case or something of that name exists,
  // kDiskNotReady for a drive without a directory, and the disk's failure,
  // `*file` untouched.
  SystemFailure CreateNew(const NameField& field, std::optional<RecordFile>* file);
  // Puts whether the directories of the two fields' drives are one
  // directory, however their paths are spelt, into `*same`. Returns
  // kDiskNotReady for a drive that has no directory or whose directory is
  // missing, and the disk's failure when one cannot be examined.
  SystemFailure SameDirectory(const NameField& a, const NameField& b, bool* same);
  // Makes the entries of directory `dir` (a drive's, as Directory gives
  // it) durable. Returns kDiskNotReady when it is missing, and the disk's
  // failure.
  SystemFailure SyncDirectory(const std::string& dir);
  // The name that the field's file has in its drive's directory: the
  // designated name as a host name (possibly empty, or no usable name).
  static std::string HostNameOf(const NameField& field);

 private:
  // The drive directory `dir`, open for the life of one call.
  class OpenedFolder;
  // In the folder: puts the name that FindExisting gives for host name
  // `name` into `*found`, nothing when there is none. Returns the disk's
  // failure.
  SystemFailure Find(const OpenedFolder& folder, const std::string& name,
                     std::optional<std::string>* found);
  // What LookUp found of a field.
  struct LookedUp {
    std::string dir;                   // the directory of its drive
    std::string host_name;             // its name on the host
    std::optional<std::string> found;  // the file's name in the folder, if any
  };
  // Opens the directory of the field's drive into `*folder` and looks the
  // field's host name up there (Find), into `*looked`. Returns as Directory
  // does, `unusable` for a name the host cannot hold (checked before the
  // folder is opened), and the disk's failure of opening or reading it.
  SystemFailure LookUp(const NameField& field, ErrorNumber unusable, OpenedFolder* folder,
                       LookedUp* looked);

  Disk& disk_;
  DriveDirectories directories_;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DRIVES_H_
