// SPDX-License-Identifier: MIT
#include "log/open_files.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace logsnip {
namespace {

// Keeps up to three record files in slots indexed by file number less one. Put fills a slot, which
// stays taken until CloseAll empties it. MakeDurable passes over empty slots and closed files, so
// it has to run before CloseAll to sync anything.
bool IsFileNumber(int number) {
  return number >= 1 && number <= 3;
}

std::size_t Slot(int number) {
  return static_cast<std::size_t>(number - 1);
}

}  // namespace

ErrorNumber OpenFiles::Put(int number, RecordFile file) {
  if (!IsFileNumber(number)) return ErrorNumber::kBadFileNumber;
  std::optional<RecordFile>& slot = files_[Slot(number)];
  if (slot) return ErrorNumber::kFileAlreadyOpen;
  slot.emplace(std::move(file));
  return ErrorNumber::kNone;
}

RecordFile* OpenFiles::Get(int number) {
  if (!IsFileNumber(number)) return nullptr;
  std::optional<RecordFile>& slot = files_[Slot(number)];
  return slot ? &*slot : nullptr;
}

SystemFailure OpenFiles::MakeDurable(Drives& drives) {
  std::vector<std::string> directories;
  for (std::optional<RecordFile>& slot : files_) {
    if (!slot || !slot->writable() || !slot->is_open()) continue;
    if (SystemFailure error = slot->Sync(); !error.ok()) return error;
    if (std::find(directories.begin(), directories.end(), slot->directory()) == directories.end()) {
      directories.push_back(slot->directory());
    }
  }
  // Reached only when every file sync above succeeded; a failure there returns before any
  // directory is synced.
  for (const std::string& directory : directories) {
    if (SystemFailure error = drives.SyncDirectory(directory); !error.ok()) return error;
  }
  return {};
}

SystemFailure OpenFiles::CloseAll() {
  SystemFailure first_failure;
  for (std::optional<RecordFile>& slot : files_) {
    if (!slot) continue;
    SystemFailure error = slot->Close();
    // An ok result leaves this ok, so a later failure can still take the place; the first one then
    // stays.
    if (first_failure.ok()) first_failure = std::move(error);
    // Emptied even after a failed close, so a second CloseAll does not close the file again.
    slot.reset();
  }
  return first_failure;
}

void OpenFiles::CloseAllQuietly() noexcept {
  // Already reported; the run ends all the same.
  static_cast<void>(CloseAll());
}

}  // namespace logsnip
