// SPDX-License-Identifier: MIT
#include "command_line/temporary_output.h"

#include <unistd.h>

#include <utility>

#include "command_line/leftover_names.h"
#include "errors/error_number.h"

namespace logsnip {
namespace {

// Temporary names tried before giving up.
constexpr int kMostTemporaryNames = 100;

}  // namespace

TemporaryOutput::TemporaryOutput(Folder& folder, std::string name, const Ownership& ownership)
    : folder_(folder), name_(std::move(name)) {
  Disk& disk = folder_.disk();
  bool supported = false;
  if (ErrorNumber error = disk.CreateUnnamed(folder_.handle(), &handle_, &supported);
      error != ErrorNumber::kNone) {
    Raise(error);
  }
  if (!supported) TakeTemporaryName(true);
  try {
    // From here the handle is the record file's, which closes it.
    file_.emplace(RecordFile::Adopt(disk, handle_, true, WriteMode::kGathered));
    if (ErrorNumber error =
            disk.SetOwnership(handle_, ownership.owner, ownership.group, ownership.mode);
        error != ErrorNumber::kNone) {
      Raise(error);
    }
  } catch (const ProgramError&) {
    if (file_ && !temporary_name_.empty()) folder_.RemoveIfItNames(temporary_name_, handle_);
    throw;
  }
}

TemporaryOutput::~TemporaryOutput() {
  if (!kept_ && file_ && file_->is_open()) {
    if (published_) folder_.RemoveIfItNames(name_, handle_);
    if (!temporary_name_.empty()) folder_.RemoveIfItNames(temporary_name_, handle_);
  }
  file_.reset();
}

void TemporaryOutput::TakeTemporaryName(bool create) {
  Disk& disk = folder_.disk();
  for (int attempt = 1;; ++attempt) {
    const std::string name = TemporaryName(getpid(), attempt);
    const ErrorNumber error = create ? disk.CreateInFolder(folder_.handle(), name, &handle_)
                                     : disk.LinkInFolder(handle_, folder_.handle(), name);
    // A link reported failed that took effect all the same is made.
    if (error == ErrorNumber::kNone || (!create && folder_.Names(name, handle_))) {
      temporary_name_ = name;
      return;
    }
    // A name taken by another run: the next one.
    if (error != ErrorNumber::kFileAlreadyExists || attempt == kMostTemporaryNames) Raise(error);
  }
}

std::vector<std::uint8_t> TemporaryOutput::Contents() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file_->length()));
  std::size_t count = 0;
  if (ErrorNumber error = folder_.disk().ReadAt(handle_, 0, bytes, &count);
      error != ErrorNumber::kNone) {
    Raise(error);
  }
  bytes.resize(count);
  return bytes;
}

void TemporaryOutput::Publish() {
  Disk& disk = folder_.disk();
  ErrorNumber error = ErrorNumber::kNone;
  bool temporary_left = false;
  if (temporary_name_.empty()) {
    error = disk.LinkInFolder(handle_, folder_.handle(), name_);
  } else {
    error = disk.PublishInFolder(folder_.handle(), temporary_name_, name_, &temporary_left);
    if (error == ErrorNumber::kNone && !temporary_left) temporary_name_.clear();
  }
  // A failure whose name took effect all the same is none: what the name
  // leads to now decides.
  if (error != ErrorNumber::kNone && !folder_.Names(name_, handle_)) Raise(error);
  published_ = true;
  // A temporary name that stayed beside the final one is a second name of
  // the same file, not an output of its own: removed now, or by a later
  // run once this one is gone.
  if (!temporary_name_.empty()) {
    folder_.RemoveIfItNames(temporary_name_, handle_);
    if (!folder_.Names(temporary_name_, handle_)) temporary_name_.clear();
  }
}

std::string TemporaryOutput::NameForRename() {
  if (temporary_name_.empty()) TakeTemporaryName(false);
  return temporary_name_;
}

}  // namespace logsnip
