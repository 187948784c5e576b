// SPDX-License-Identifier: MIT
#include "command_line/folder.h"

#include <utility>

#include "errors/error_number.h"
#include "log/letter_case.h"

namespace logsnip {

// Keeps a folder open by handle and does the job's work on its entries through that handle,
// turning the disk's results into JobFailure values with JobFailureOf. Open makes the Folder only
// once the disk has given a handle, and the destructor closes it. Examine looks at an entry by
// name and ExamineOpen at an open file; Names compares the two, and TookEffect, UnlessTookEffect
// and RemoveIfItNames build on its answer.
JobFailure Folder::Open(Disk& disk, std::string path, std::optional<Folder>* folder) {
  FileHandle handle = -1;
  if (JobFailure failure =
          JobFailureOf(disk.OpenFolder(path, &handle), JobAction::kOpenFolder, path)) {
    return failure;
  }
  // A Folder that `*folder` held before is destroyed here, closing its handle, and only after the
  // new one is open.
  folder->emplace(disk, std::move(path), handle);
  return {};
}

Folder::~Folder() {
  // A destructor has no way to hand a failure up, so the result is dropped on purpose.
  static_cast<void>(disk_.Close(handle_));
}

JobFailure Folder::Examine(const std::string& name, std::optional<FileFacts>* facts) {
  FileFacts found;
  const SystemFailure error = disk_.Examine(handle_, name, LinkFacts::kOfTheLink, &found);
  facts->reset();
  // A missing entry is an answer, not a failure: `*facts` stays empty and the caller tests it. Any
  // other failure leaves `*facts` empty too, since the reset comes first.
  if (error == ErrorNumber::kFileNotFound) return {};
  if (JobFailure failure = JobFailureOf(error, JobAction::kExamine, name)) return failure;
  *facts = found;
  return {};
}

JobFailure Folder::ExamineOpen(FileHandle handle, FileFacts* facts) {
  return JobFailureOf(disk_.ExamineOpen(handle, facts), JobAction::kExamine);
}

JobFailure Folder::Names(const std::string& name, FileHandle handle, bool* names) {
  *names = false;
  std::optional<FileFacts> named;
  if (JobFailure failure = Examine(name, &named)) return failure;
  // With no entry of that name there is nothing to compare, so this succeeds with `*names` still
  // false.
  if (!named) return {};
  FileFacts open;
  if (JobFailure failure = ExamineOpen(handle, &open)) return failure;
  *names = named->SameFileAs(open);
  return {};
}

JobFailure Folder::UnlessTookEffect(const SystemFailure& error, JobAction action,
                                    const std::string& name, FileHandle handle) {
  if (error.ok()) return {};
  // What is reported is the failure itself, whatever the look that
  // follows it meets.
  JobFailure failure = JobFailureOf(error, action, name);
  if (TookEffect(name, handle)) return {};
  return failure;
}

bool Folder::TookEffect(const std::string& name, FileHandle handle) {
  bool names = false;
  // What cannot be seen did not take effect.
  return !Names(name, handle, &names) && names;
}

void Folder::RemoveIfItNames(const std::string& name, FileHandle handle) {
  // What cannot be examined is not removed.
  bool names = false;
  if (!Names(name, handle, &names) && names)
    static_cast<void>(disk_.RemoveFromFolder(handle_, name));
}

JobFailure Folder::Find(const std::string& name, std::optional<std::string>* found,
                        bool links_too) {
  found->reset();
  // An unusable name finds nothing, without the folder being read.
  if (!IsUsableHostName(name)) return {};
  std::vector<std::string> names;
  if (JobFailure failure = List(&names)) return failure;
  // The first match of an accepted kind wins, so the order CaseMatches gives decides between names
  // that differ only in case.
  for (const std::string& candidate : CaseMatches(names, name)) {
    std::optional<FileFacts> facts;
    if (JobFailure failure = Examine(candidate, &facts)) return failure;
    if (!facts) continue;  // gone since the listing
    if (facts->kind == FileFacts::Kind::kOrdinary ||
        (links_too && facts->kind == FileFacts::Kind::kSymbolicLink)) {
      *found = candidate;
      return {};
    }
  }
  return {};
}

JobFailure Folder::List(std::vector<std::string>* names) {
  return JobFailureOf(disk_.ListFolder(handle_, names), JobAction::kListFolder);
}

JobFailure Folder::Sync() {
  return JobFailureOf(disk_.SyncFolder(handle_), JobAction::kSyncFolder);
}

JobFailure Folder::IsSameAs(Folder& other, bool* same) {
  FileFacts mine;
  FileFacts theirs;
  if (JobFailure failure = ExamineOpen(handle_, &mine)) return failure;
  // The handle must be looked at through `other`, since the two folders may have been opened on
  // different disks.
  if (JobFailure failure = other.ExamineOpen(other.handle_, &theirs)) return failure;
  *same = mine.SameFileAs(theirs);
  return {};
}

}  // namespace logsnip
