// SPDX-License-Identifier: MIT
#include "command_line/journal_file.h"

#include <unistd.h>

#include <span>
#include <string>

#include "command_line/leftover_names.h"
#include "command_line/replace_journal.h"
#include "errors/error_number.h"

namespace logsnip {
namespace {

// Temporary names tried before giving up, where no unnamed file can be
// made.
constexpr int kMostTemporaryNames = 100;

// The span borrows the bytes of `text` without copying them, so `text` must outlive every use of
// it.
std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The journal of `folder` made whole as `*handle` and named, as Start
// says; `*temporary` and `*named` tell what a failure leaves to remove.
JobFailure MakeJournal(Folder& folder, std::string_view start, FileHandle* handle,
                       std::string* temporary, bool* named) {
  Disk& disk = folder.disk();
  const std::string name(kJournalName);
  bool supported = false;
  if (JobFailure failure = JobFailureOf(disk.CreateUnnamed(folder.handle(), handle, &supported),
                                        JobAction::kCreate)) {
    return failure;
  }
  // Entered only when the disk makes no unnamed file, and left only by the break or a return. A
  // name already taken leads to the next number: if attempts 1 and 2 exist, the third is tried.
  // The hundredth taken name ends the search as a failure.
  for (int attempt = 1; !supported; ++attempt) {
    *temporary = TemporaryName(getpid(), attempt);
    const SystemFailure error =
        disk.CreateInFolder(folder.handle(), *temporary, NewFileAccess::kOwnerOnly, handle);
    if (error == ErrorNumber::kNone) break;
    if (error != ErrorNumber::kFileAlreadyExists || attempt == kMostTemporaryNames) {
      JobFailure failure = JobFailureOf(error, JobAction::kCreate, *temporary);
      // This attempt made no file, so its name is forgotten; otherwise Start would go on to treat
      // it as one of its own to remove.
      temporary->clear();
      return failure;
    }
  }
  // The entry is written and synced while the file is still unnamed or under its temporary name,
  // so kJournalName never stands for a journal whose first entry is incomplete.
  if (JobFailure failure =
          JobFailureOf(disk.WriteAt(*handle, 0, BytesOf(start)), JobAction::kWrite, name)) {
    return failure;
  }
  if (JobFailure failure = JobFailureOf(disk.Sync(*handle), JobAction::kSync, name)) {
    return failure;
  }
  // An empty `*temporary` means the file has no name yet and gets its first by a link; otherwise
  // the temporary name is exchanged for the journal's.
  if (temporary->empty()) {
    if (JobFailure failure = folder.UnlessTookEffect(
            disk.LinkInFolder(*handle, folder.handle(), name), JobAction::kName, name, *handle)) {
      return failure;
    }
  } else {
    bool left = false;
    if (JobFailure failure =
            folder.UnlessTookEffect(disk.PublishInFolder(folder.handle(), *temporary, name, &left),
                                    JobAction::kName, name, *handle)) {
      return failure;
    }
    // Publishing can succeed and still leave the temporary name behind. It is removed here, and
    // then cleared so that Start does not try again should the last sync fail.
    if (left) folder.RemoveIfItNames(*temporary, *handle);
    temporary->clear();
  }
  *named = true;
  // `*named` is already true, so when this sync fails Start also takes the journal's name away.
  return folder.Sync();
}

}  // namespace

JobFailure JournalFile::Start(Folder& folder, std::string_view start,
                              std::optional<JournalFile>* journal) {
  FileHandle handle = -1;
  std::string temporary;
  bool named = false;
  if (JobFailure failure = MakeJournal(folder, start, &handle, &temporary, &named)) {
    // Both removals compare the name with the open handle, so the handle is closed after them. It
    // is still -1 if no file was made.
    if (!temporary.empty()) folder.RemoveIfItNames(temporary, handle);
    if (named) folder.RemoveIfItNames(std::string(kJournalName), handle);
    if (handle >= 0) static_cast<void>(folder.disk().Close(handle));
    return failure;
  }
  // The constructor assumes a journal found on disk: tail unchecked, name kept. A new one ends
  // exactly at `start.size()` and must go with the job, so both flags are turned round.
  journal->emplace(folder, handle, start.size());
  (*journal)->cut_ = true;
  (*journal)->kept_ = false;
  return {};
}

JournalFile::JournalFile(Folder& folder, FileHandle handle, std::uint64_t length)
    : folder_(folder), handle_(handle), length_(length), cut_(false), named_(true), kept_(true) {}

JournalFile::~JournalFile() {
  if (!kept_ && named_) folder_.RemoveIfItNames(std::string(kJournalName), handle_);
  static_cast<void>(folder_.disk().Close(handle_));
}

JobFailure JournalFile::Append(std::string_view entry) {
  Disk& disk = folder_.disk();
  const std::string name(kJournalName);
  if (!cut_) {
    // A journal found, open for appending: its torn tail, if any, goes
    // first, through its handle.
    std::uint64_t size = 0;
    if (JobFailure failure = JobFailureOf(disk.Size(handle_, &size), JobAction::kExamine, name)) {
      return failure;
    }
    // With `length_` 120 and a file of 150 bytes, the last 30 are cut off, so that the next entry
    // directly follows the last one that checks.
    if (size != length_) {
      if (JobFailure failure =
              JobFailureOf(disk.Truncate(handle_, length_), JobAction::kWrite, name)) {
        return failure;
      }
    }
    cut_ = true;
    appending_ = true;
  }
  // A found journal was opened for appending and its writes go to the end; one made by Start is
  // written at the offset `length_`.
  if (JobFailure failure = JobFailureOf(appending_ ? disk.Append(handle_, BytesOf(entry))
                                                   : disk.WriteAt(handle_, length_, BytesOf(entry)),
                                        JobAction::kWrite, name)) {
    return failure;
  }
  if (JobFailure failure = JobFailureOf(disk.Sync(handle_), JobAction::kSync, name)) {
    return failure;
  }
  // Advanced only after both the write and the sync succeeded, so `length_` counts synced entries
  // alone.
  length_ += entry.size();
  return {};
}

JobFailure JournalFile::Remove() {
  const std::string name(kJournalName);
  bool names = false;
  // With the name already given up, `names` stays false and a second call merely syncs the folder
  // again.
  if (named_) {
    if (JobFailure failure = folder_.Names(name, handle_, &names)) return failure;
  }
  if (names) {
    if (JobFailure failure = JobFailureOf(folder_.disk().RemoveFromFolder(folder_.handle(), name),
                                          JobAction::kRemove, name)) {
      return failure;
    }
  }
  // Cleared before the sync: the name is gone or belongs to another file, so the destructor has
  // nothing left to remove even if the sync fails.
  named_ = false;
  return folder_.Sync();
}

}  // namespace logsnip
