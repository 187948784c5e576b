// SPDX-License-Identifier: MIT
#include "command_line/journal_file.h"

#include <unistd.h>

#include <span>
#include <string>

#include "command_line/leftover_names.h"
#include "command_line/replace_journal.h"
#include "errors/error_number.h"
#include "errors/program_error.h"

namespace logsnip {
namespace {

// Temporary names tried before giving up, where no unnamed file can be
// made.
constexpr int kMostTemporaryNames = 100;

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

JournalFile::JournalFile(Folder& folder, std::string_view start) : folder_(folder) {
  Disk& disk = folder_.disk();
  const std::string name(kJournalName);
  bool supported = false;
  RaiseIfFailed(disk.CreateUnnamed(folder_.handle(), &handle_, &supported));
  std::string temporary;
  for (int attempt = 1; !supported; ++attempt) {
    temporary = TemporaryName(getpid(), attempt);
    const SystemFailure error =
        disk.CreateInFolder(folder_.handle(), temporary, NewFileAccess::kOwnerOnly, &handle_);
    if (error == ErrorNumber::kNone) break;
    if (error != ErrorNumber::kFileAlreadyExists || attempt == kMostTemporaryNames) {
      RaiseWithCause(error);
    }
  }
  try {
    RaiseIfFailed(disk.WriteAt(handle_, 0, BytesOf(start)));
    RaiseIfFailed(disk.Sync(handle_));
    if (temporary.empty()) {
      folder_.RaiseUnlessTookEffect(disk.LinkInFolder(handle_, folder_.handle(), name), name,
                                    handle_);
    } else {
      bool left = false;
      folder_.RaiseUnlessTookEffect(disk.PublishInFolder(folder_.handle(), temporary, name, &left),
                                    name, handle_);
      if (left) folder_.RemoveIfItNames(temporary, handle_);
      temporary.clear();
    }
    named_ = true;
    length_ = start.size();
    folder_.Sync();
  } catch (const ProgramError&) {
    if (!temporary.empty()) folder_.RemoveIfItNames(temporary, handle_);
    if (named_) folder_.RemoveIfItNames(name, handle_);
    static_cast<void>(disk.Close(handle_));
    throw;
  }
}

JournalFile::JournalFile(Folder& folder, FileHandle handle, std::uint64_t length)
    : folder_(folder), handle_(handle), length_(length), cut_(false), named_(true), kept_(true) {}

JournalFile::~JournalFile() {
  if (!kept_ && named_) folder_.RemoveIfItNames(std::string(kJournalName), handle_);
  static_cast<void>(folder_.disk().Close(handle_));
}

void JournalFile::Append(std::string_view entry) {
  Disk& disk = folder_.disk();
  if (!cut_) {
    // A journal found, open for appending: its torn tail, if any, goes
    // first, through its handle.
    std::uint64_t size = 0;
    RaiseIfFailed(disk.Size(handle_, &size));
    if (size != length_) RaiseIfFailed(disk.Truncate(handle_, length_));
    cut_ = true;
    appending_ = true;
  }
  RaiseIfFailed(appending_ ? disk.Append(handle_, BytesOf(entry))
                           : disk.WriteAt(handle_, length_, BytesOf(entry)));
  RaiseIfFailed(disk.Sync(handle_));
  length_ += entry.size();
}

void JournalFile::Remove() {
  const std::string name(kJournalName);
  if (named_ && folder_.Names(name, handle_)) {
    RaiseIfFailed(folder_.disk().RemoveFromFolder(folder_.handle(), name));
  }
  named_ = false;
  folder_.Sync();
}

}  // namespace logsnip
