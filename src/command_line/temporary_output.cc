// SPDX-License-Identifier: MIT
#include "command_line/temporary_output.h"

#include <unistd.h>

#include <utility>

#include "command_line/leftover_names.h"
#include "errors/error_number.h"
#include "errors/program_error.h"

namespace logsnip {
namespace {

// Temporary names tried before giving up.
constexpr int kMostTemporaryNames = 100;

}  // namespace

TemporaryOutput::TemporaryOutput(Folder& folder, std::string name, const Ownership& ownership)
    : folder_(folder), name_(std::move(name)) {
  Disk& disk = folder_.disk();
  bool supported = false;
  if (SystemFailure error = disk.CreateUnnamed(folder_.handle(), &handle_, &supported);
      error != ErrorNumber::kNone) {
    RaiseWithCause(error);
  }
  if (!supported) CreateUnderTemporaryName();
  bool closed = false;  // the handle, once the record file has it or is gone
  try {
    // The file, to know it by where its handle can no longer tell: the
    // record file closes it on a full disk.
    if (!temporary_name_.empty()) made_ = folder_.Examine(temporary_name_);
    if (!made_) made_ = folder_.ExamineOpen(handle_);
    // From here the handle is the record file's, which closes it, also
    // when it fails.
    closed = true;
    RaiseIfFailed(RecordFile::Adopt(disk, handle_, true, &file_));
    if (SystemFailure error =
            disk.SetOwnership(handle_, ownership.owner, ownership.group, ownership.mode);
        error != ErrorNumber::kNone) {
      RaiseWithCause(error);
    }
  } catch (const ProgramError& error) {
    const FailureWithCause failure(error.number(), CauseOf(error));
    if (!temporary_name_.empty()) RemoveName(temporary_name_);
    if (!closed) static_cast<void>(disk.Close(handle_));
    throw failure;
  }
}

void TemporaryOutput::RemoveName(const std::string& name) noexcept {
  try {
    if (file_ && file_->is_open()) {
      if (folder_.Names(name, handle_))
        static_cast<void>(folder_.disk().RemoveFromFolder(folder_.handle(), name));
      return;
    }
  } catch (const ProgramError&) {
    // The handle cannot tell: the file as it was made does.
  }
  try {
    const std::optional<FileFacts> named = folder_.Examine(name);
    if (made_ && named && named->SameFileAs(*made_)) {
      static_cast<void>(folder_.disk().RemoveFromFolder(folder_.handle(), name));
    }
  } catch (const ProgramError&) {
    // What cannot be examined is not removed; a later run removes the
    // temporary names that runs before it left.
  }
}

TemporaryOutput::~TemporaryOutput() {
  if (!kept_) {
    if (published_) RemoveName(name_);
    if (!temporary_name_.empty()) RemoveName(temporary_name_);
  }
  file_.reset();
}

void TemporaryOutput::CreateUnderTemporaryName() {
  Disk& disk = folder_.disk();
  for (int attempt = 1;; ++attempt) {
    const std::string name = TemporaryName(getpid(), attempt);
    const SystemFailure error =
        disk.CreateInFolder(folder_.handle(), name, NewFileAccess::kOwnerOnly, &handle_);
    if (error == ErrorNumber::kNone) {
      temporary_name_ = name;
      return;
    }
    // A name taken by another run: the next one.
    if (error != ErrorNumber::kFileAlreadyExists || attempt == kMostTemporaryNames) {
      RaiseWithCause(error);
    }
  }
}

std::vector<std::uint8_t> TemporaryOutput::Contents() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file_->length()));
  std::size_t count = 0;
  if (SystemFailure error = folder_.disk().ReadAt(handle_, 0, bytes, &count);
      error != ErrorNumber::kNone) {
    RaiseWithCause(error);
  }
  bytes.resize(count);
  return bytes;
}

void TemporaryOutput::Publish() {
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
  // leads to now decides. What is reported is the failure itself, whatever
  // the look that follows it meets.
  folder_.RaiseUnlessTookEffect(error, name_, handle_);
  published_ = true;
  // A temporary name that stayed beside the final one is a second name of
  // the same file, not an output of its own: removed now, or by a later
  // run once this one is gone.
  if (!temporary_name_.empty()) {
    folder_.RemoveIfItNames(temporary_name_, handle_);
    if (!folder_.Names(temporary_name_, handle_)) temporary_name_.clear();
  }
}

void TemporaryOutput::DropTemporaryName() {
  if (temporary_name_.empty()) return;
  folder_.RemoveIfItNames(temporary_name_, handle_);
  temporary_name_.clear();
}

void TemporaryOutput::NameForRename(const std::string& name) {
  Disk& disk = folder_.disk();
  bool temporary_left = false;
  const SystemFailure error =
      temporary_name_.empty()
          ? disk.LinkInFolder(handle_, folder_.handle(), name)
          : disk.PublishInFolder(folder_.handle(), temporary_name_, name, &temporary_left);
  // A failure whose name took effect all the same is none.
  folder_.RaiseUnlessTookEffect(error, name, handle_);
  if (!temporary_name_.empty()) folder_.RemoveIfItNames(temporary_name_, handle_);
  temporary_name_ = name;
}

}  // namespace logsnip
