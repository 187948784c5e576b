// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_JOURNAL_FILE_H_
#define LOGSNIP_COMMAND_LINE_JOURNAL_FILE_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "command_line/folder.h"
#include "command_line/job_failure.h"
#include "log/disk.h"

namespace logsnip {

// The replace's journal in the log's folder (kJournalName): made whole and
// synced before it has its name, then appended to, one synced entry at a
// time, and removed when the job is done. Unless kept, its name goes with
// it: a job that ends before it changed callers leaves no journal.
class JournalFile {
 public:
  // Makes the journal with the entry `start`, synced, then names it (never
  // over a file: kFileAlreadyExists) and syncs the folder, into
  // `*journal`. The disk's failure, after which no journal is left.
  static JobFailure Start(Folder& folder, std::string_view start,
                          std::optional<JournalFile>* journal);
  // The journal found open for appending as `handle` (its own from here),
  // whose entries that check end at `length`: what follows them is cut off
  // before the next entry. It stays unless removed.
  JournalFile(Folder& folder, FileHandle handle, std::uint64_t length);
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;
  ~JournalFile();

  FileHandle handle() const { return handle_; }

  // Appends `entry` after the entries that check and syncs it. The disk's
  // failure.
  JobFailure Append(std::string_view entry);
  // Removes its name, where it still names this journal, and syncs the
  // folder. The disk's failure.
  JobFailure Remove();
  // It stays, whatever comes: a later run finishes the job from it (or,
  // with false, it goes with the job again).
  void Keep(bool keep = true) { kept_ = keep; }

 private:
  Folder& folder_;
  FileHandle handle_ = -1;
  std::uint64_t length_ = 0;
  bool cut_ = true;  // nothing follows length_
  bool appending_ = false;
  bool named_ = false;
  bool kept_ = false;
};

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_JOURNAL_FILE_H_
