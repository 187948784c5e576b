// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_TEMPORARY_OUTPUT_H_
#define LOGSNIP_COMMAND_LINE_TEMPORARY_OUTPUT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_line/folder.h"
#include "command_line/job_failure.h"
#include "log/disk.h"
#include "log/record_file.h"

namespace logsnip {

// The owner, group and permission bits that a new file is given before
// it has a name (kSameOwner: the creator's).
struct Ownership {
  std::uint32_t owner = kSameOwner;
  std::uint32_t group = kSameOwner;
  std::uint32_t mode = 0600;
};

// One output of the command-line job: a new file in its folder without a
// name, or, where the file system makes no such files, under a temporary
// name of the job's own (TemporaryName), until it is published under its
// final name, which never replaces a file. Its records are written as the
// job appends them (LogCopy, RecordFile::AppendRecords). Unless kept, it
// is gone when destroyed: a file without a name with its handle, a
// temporary or a published name removed while it still names this file.
class TemporaryOutput {
 public:
  // Creates the output in `folder` for the final name `name`, into
  // `*output`, and gives it `ownership`. The disk's failure; whatever
  // fails, a temporary name that it made is gone and `*output` is empty.
  static JobFailure Create(Folder& folder, std::string name, const Ownership& ownership,
                           std::optional<TemporaryOutput>* output);
  // An output not made yet, for Create.
  TemporaryOutput(Folder& folder, std::string name) : folder_(folder), name_(std::move(name)) {}
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  ~TemporaryOutput();

  RecordFile& file() { return *file_; }
  // The handle of the open file.
  FileHandle handle() const { return handle_; }
  Folder& folder() { return folder_; }
  const std::string& final_name() const { return name_; }

  // Whether the file as written so far holds the bytes of the file open
  // as `other` (`other_name` in messages), compared a piece of 1 MiB at a
  // time. The disk's failure, of reading either file.
  JobFailure SameBytesAs(FileHandle other, const std::string& other_name, bool* same);
  // Gives the synced file its final name, never replacing a file:
  // kFileAlreadyExists when a file has that name, or the disk's failure; a
  // failure after which the name names this file all the same is none.
  JobFailure Publish();
  // Removes its temporary name, where a file that a run that died left
  // under the final name is the output instead.
  void DropTemporaryName();
  // Gives the file the name `name` of the job's own, which a rename can
  // take to its final place: a link of a file without a name, else its
  // temporary name changed, never over a file. From here `name` is its
  // temporary name. The disk's failure.
  JobFailure NameForRename(const std::string& name);
  // Whether the file has its final name.
  bool published() const { return published_; }
  // The output stays, whatever comes.
  void Keep() { kept_ = true; }

 private:
  // Makes the file and gives it `ownership` (Create).
  JobFailure Make(const Ownership& ownership);
  // Creates the file under a temporary name of its own.
  JobFailure CreateUnderTemporaryName();
  // Removes `name` where it names this file: by its handle, or, where the
  // handle cannot tell (the record file closed it), by the file as it was
  // made. Fails silently: for cleaning up.
  void RemoveName(const std::string& name);

  Folder& folder_;
  std::string name_;
  std::string temporary_name_;  // empty while it has none
  FileHandle handle_ = -1;
  std::optional<RecordFile> file_;
  std::optional<FileFacts> made_;  // the file as it was made
  bool published_ = false;
  bool kept_ = false;
};

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_TEMPORARY_OUTPUT_H_
