// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_FOLDER_H_
#define LOGSNIP_COMMAND_LINE_FOLDER_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors/error_number.h"
#include "errors/program_error.h"
#include "log/disk.h"

namespace logsnip {

// A folder that the job opened once. Every name the job reaches there goes
// through it, whatever becomes of the path that led to it: nothing that
// the job made is ever reached by a path again.
class Folder {
 public:
  // Opens the folder at `path`. Raises the disk's error: kDiskNotReady
  // when it is missing or no directory.
  Folder(Disk& disk, std::string path);
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  Disk& disk() { return disk_; }
  FileHandle handle() const { return handle_; }
  // The path it was opened by, for messages.
  const std::string& path() const { return path_; }

  // What the entry `name` is (a symbolic link itself), or nothing when
  // there is none. Raises the disk's other errors.
  std::optional<FileFacts> Examine(const std::string& name);
  // What the file open as `handle` is. Raises the disk's error.
  FileFacts ExamineOpen(FileHandle handle);
  // Whether `name` names the file open as `handle` now. Raises the
  // disk's error.
  bool Names(const std::string& name, FileHandle handle);
  // Whether `name` names the file open as `handle` now, after a call that
  // was to give it that name failed: false when that cannot be seen.
  // Raises nothing, so the failure in doubt is the one reported.
  bool TookEffect(const std::string& name, FileHandle handle) noexcept;
  // After a call that was to make `name` name the file open as `handle`
  // and returned `failure`: raises that failure, with what the system said
  // of it, unless the name took effect all the same (TookEffect).
  void RaiseUnlessTookEffect(const SystemFailure& failure, const std::string& name,
                             FileHandle handle);
  // Removes `name` when it names the file open as `handle` now; another
  // file of that name is left alone. Raises nothing: for cleaning up.
  void RemoveIfItNames(const std::string& name, FileHandle handle) noexcept;
  // The entry that a look-up of `name` takes: the first of CaseMatches
  // among the entries that are ordinary files (with `links_too`, symbolic
  // links too), each examined as it is, never followed. Nothing when there
  // is none or `name` is no usable host name. Raises the disk's error.
  std::optional<std::string> Find(const std::string& name, bool links_too = false);
  // The names of its entries. Raises the disk's error.
  std::vector<std::string> List();
  // Makes its entries durable. Raises the disk's error.
  void Sync();
  // Whether `other` is this folder, however their paths are spelt.
  // Raises the disk's error.
  bool IsSameAs(Folder& other);

 private:
  Disk& disk_;
  std::string path_;
  FileHandle handle_ = -1;
};

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_FOLDER_H_
