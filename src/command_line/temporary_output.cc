// SPDX-License-Identifier: MIT
#include "command_line/temporary_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "command_line/leftover_names.h"
#include "errors/error_number.h"

namespace logsnip {
namespace {

// Temporary names tried before giving up.
constexpr int kMostTemporaryNames = 100;

// The bytes of each file that a comparison holds at a time.
constexpr std::size_t kComparedPiece = std::size_t{1} << 20;

}  // namespace

JobFailure TemporaryOutput::Create(Folder& folder, std::string name, const Ownership& ownership,
                                   std::optional<TemporaryOutput>* output) {
  output->emplace(folder, std::move(name));
  JobFailure failure = (*output)->Make(ownership);
  if (failure) output->reset();
  return failure;
}

JobFailure TemporaryOutput::Make(const Ownership& ownership) {
  Disk& disk = folder_.disk();
  bool supported = false;
  if (JobFailure failure = JobFailureOf(disk.CreateUnnamed(folder_.handle(), &handle_, &supported),
                                        JobAction::kCreate)) {
    handle_ = -1;
    return failure;
  }
  if (!supported) {
    if (JobFailure failure = CreateUnderTemporaryName()) return failure;
  }
  // The file, to know it by where its handle can no longer tell: the
  // record file closes it on a full disk.
  if (!temporary_name_.empty()) {
    if (JobFailure failure = folder_.Examine(temporary_name_, &made_)) return failure;
  }
  if (!made_) {
    FileFacts facts;
    if (JobFailure failure = folder_.ExamineOpen(handle_, &facts)) return failure;
    made_ = facts;
  }
  // From here the handle is the record file's, which closes it, also
  // when it fails.
  if (JobFailure failure =
          JobFailureOf(RecordFile::Adopt(disk, handle_, true, &file_), JobAction::kCreate, name_)) {
    return failure;
  }
  return JobFailureOf(disk.SetOwnership(handle_, ownership.owner, ownership.group, ownership.mode),
                      JobAction::kOwn, name_);
}

void TemporaryOutput::RemoveName(const std::string& name) {
  if (file_ && file_->is_open()) {
    bool names = false;
    if (!folder_.Names(name, handle_, &names)) {
      if (names) static_cast<void>(folder_.disk().RemoveFromFolder(folder_.handle(), name));
      return;
    }
    // The handle cannot tell: the file as it was made does.
  }
  // What cannot be examined is not removed; a later run removes the
  // temporary names that runs before it left.
  std::optional<FileFacts> named;
  if (!folder_.Examine(name, &named) && made_ && named && named->SameFileAs(*made_)) {
    static_cast<void>(folder_.disk().RemoveFromFolder(folder_.handle(), name));
  }
}

TemporaryOutput::~TemporaryOutput() {
  if (!kept_) {
    if (published_) RemoveName(name_);
    if (!temporary_name_.empty()) RemoveName(temporary_name_);
  }
  if (file_) {
    file_.reset();
  } else if (handle_ >= 0) {
    static_cast<void>(folder_.disk().Close(handle_));
  }
}

JobFailure TemporaryOutput::CreateUnderTemporaryName() {
  Disk& disk = folder_.disk();
  for (int attempt = 1;; ++attempt) {
    const std::string name = TemporaryName(getpid(), attempt);
    const SystemFailure error =
        disk.CreateInFolder(folder_.handle(), name, NewFileAccess::kOwnerOnly, &handle_);
    if (error == ErrorNumber::kNone) {
      temporary_name_ = name;
      return {};
    }
    // A name taken by another run: the next one.
    if (error != ErrorNumber::kFileAlreadyExists || attempt == kMostTemporaryNames) {
      handle_ = -1;
      return JobFailureOf(error, JobAction::kCreate, name);
    }
  }
}

JobFailure TemporaryOutput::SameBytesAs(FileHandle other, const std::string& other_name,
                                        bool* same) {
  *same = false;
  Disk& disk = folder_.disk();
  std::uint64_t other_length = 0;
  if (JobFailure failure =
          JobFailureOf(disk.Size(other, &other_length), JobAction::kExamine, other_name)) {
    return failure;
  }
  const std::uint64_t length = file_->length();
  if (other_length != length) return {};
  std::vector<std::uint8_t> mine(kComparedPiece);
  std::vector<std::uint8_t> theirs(kComparedPiece);
  for (std::uint64_t offset = 0; offset < length;) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(kComparedPiece, length - offset));
    const std::span<std::uint8_t> mine_piece = std::span(mine).first(wanted);
    const std::span<std::uint8_t> their_piece = std::span(theirs).first(wanted);
    std::size_t mine_read = 0;
    std::size_t theirs_read = 0;
    if (JobFailure failure = JobFailureOf(disk.ReadAt(handle_, offset, mine_piece, &mine_read),
                                          JobAction::kRead, name_)) {
      return failure;
    }
    if (JobFailure failure = JobFailureOf(disk.ReadAt(other, offset, their_piece, &theirs_read),
                                          JobAction::kRead, other_name)) {
      return failure;
    }
    if (mine_read != wanted || theirs_read != wanted ||
        !std::equal(mine_piece.begin(), mine_piece.end(), their_piece.begin())) {
      return {};
    }
    offset += wanted;
  }
  *same = true;
  return {};
}

JobFailure TemporaryOutput::Publish() {
  Disk& disk = folder_.disk();
  SystemFailure error;
  bool temporary_left = false;
  if (temporary_name_.empty()) {
    error = disk.LinkInFolder(handle_, folder_.handle(), name_);
  } else {
    error = disk.PublishInFolder(folder_.handle(), temporary_name_, name_, &temporary_left);
    if (error == ErrorNumber::kNone && !temporary_left) temporary_name_.clear();
  }
  // A failure whose name took effect all the same is none: what the name
  // leads to now decides.
  if (JobFailure failure = folder_.UnlessTookEffect(error, JobAction::kName, name_, handle_)) {
    return failure;
  }
  published_ = true;
  // A temporary name that stayed beside the final one is a second name of
  // the same file, not an output of its own: removed now, or by a later
  // run once this one is gone.
  if (!temporary_name_.empty()) {
    folder_.RemoveIfItNames(temporary_name_, handle_);
    bool names = false;
    if (JobFailure failure = folder_.Names(temporary_name_, handle_, &names)) return failure;
    if (!names) temporary_name_.clear();
  }
  return {};
}

void TemporaryOutput::DropTemporaryName() {
  if (temporary_name_.empty()) return;
  folder_.RemoveIfItNames(temporary_name_, handle_);
  temporary_name_.clear();
}

JobFailure TemporaryOutput::NameForRename(const std::string& name) {
  Disk& disk = folder_.disk();
  bool temporary_left = false;
  const SystemFailure error =
      temporary_name_.empty()
          ? disk.LinkInFolder(handle_, folder_.handle(), name)
          : disk.PublishInFolder(folder_.handle(), temporary_name_, name, &temporary_left);
  // A failure whose name took effect all the same is none.
  if (JobFailure failure = folder_.UnlessTookEffect(error, JobAction::kName, name, handle_)) {
    return failure;
  }
  if (!temporary_name_.empty()) folder_.RemoveIfItNames(temporary_name_, handle_);
  temporary_name_ = name;
  return {};
}

}  // namespace logsnip
