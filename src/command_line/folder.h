// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_FOLDER_H_
#define LOGSNIP_COMMAND_LINE_FOLDER_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line/job_failure.h"
#include "errors/error_number.h"
#include "errors/system_failure.h"
#include "log/disk.h"

namespace logsnip {

// A folder that the job opened once. Every name the job reaches there goes
// through it, whatever becomes of the path that led to it: nothing that
// the job made is ever reached by a path again.
class Folder {
 public:
  // Opens the folder at `path` into `*folder`. The disk's failure:
  // kDiskNotReady when it is missing or no directory.
  static JobFailure Open(Disk& disk, std::string path, std::optional<Folder>* folder);
  // The folder at `path`, open as `handle`, which is its own from here.
  Folder(Disk& disk, std::string path, FileHandle handle)
      : disk_(disk), path_(std::move(path)), handle_(handle) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  Disk& disk() { return disk_; }
  FileHandle handle() const { return handle_; }
  // The path it was opened by, for messages.
  const std::string& path() const { return path_; }

  // What the entry `name` is (a symbolic link itself) into `*facts`,
  // nothing when there is none. The disk's other failures.
  JobFailure Examine(const std::string& name, std::optional<FileFacts>* facts);
  // What the file open as `handle` is. The disk's failure.
  JobFailure ExamineOpen(FileHandle handle, FileFacts* facts);
  // Whether `name` names the file open as `handle` now, into `*names`.
  // The disk's failure.
  JobFailure Names(const std::string& name, FileHandle handle, bool* names);
  // Whether `name` names the file open as `handle` now, after a call that
  // was to give it that name failed: false when that cannot be seen.
  bool TookEffect(const std::string& name, FileHandle handle);
  // After a call that was to make `name` name the file open as `handle`
  // and returned `error`: that failure, as `action` on `name`, unless the
  // name took effect all the same (TookEffect).
  JobFailure UnlessTookEffect(const SystemFailure& error, JobAction action, const std::string& name,
                              FileHandle handle);
  // Removes `name` when it names the file open as `handle` now; another
  // file of that name is left alone. Fails silently: for cleaning up.
  void RemoveIfItNames(const std::string& name, FileHandle handle);
  // The entry that a look-up of `name` takes, into `*found`: the first of
  // CaseMatches among the entries that are ordinary files (with
  // `links_too`, symbolic links too), each examined as it is, never
  // followed. Nothing when there is none or `name` is no usable host
  // name. The disk's failure.
  JobFailure Find(const std::string& name, std::optional<std::string>* found,
                  bool links_too = false);
  // The names of its entries. The disk's failure.
  JobFailure List(std::vector<std::string>* names);
  // Makes its entries durable. The disk's failure.
  JobFailure Sync();
  // Whether `other` is this folder, however their paths are spelt, into
  // `*same`. The disk's failure.
  JobFailure IsSameAs(Folder& other, bool* same);

 private:
  Disk& disk_;
  std::string path_;
  FileHandle handle_ = -1;
};

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_FOLDER_H_
