// SPDX-License-Identifier: MIT
#include "log/open_files.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "errors/error_number.h"

namespace logsnip {
namespace {

std::size_t Slot(int number) {
  if (number < 1 || number > 3) Raise(ErrorNumber::kBadFileNumber);
  return static_cast<std::size_t>(number - 1);
}

}  // namespace

RecordFile& OpenFiles::Put(int number, RecordFile file) {
  std::optional<RecordFile>& slot = files_[Slot(number)];
  if (slot) Raise(ErrorNumber::kFileAlreadyOpen);
  slot.emplace(std::move(file));
  return *slot;
}

RecordFile& OpenFiles::Get(int number) {
  std::optional<RecordFile>& slot = files_[Slot(number)];
  if (!slot) Raise(ErrorNumber::kBadFileNumber);
  return *slot;
}

void OpenFiles::MakeDurable(Drives& drives) {
  std::vector<std::string> directories;
  for (std::optional<RecordFile>& slot : files_) {
    if (!slot || !slot->writable() || !slot->is_open()) continue;
    slot->Sync();
    if (std::find(directories.begin(), directories.end(), slot->directory()) == directories.end()) {
      directories.push_back(slot->directory());
    }
  }
  for (const std::string& directory : directories) drives.SyncDirectory(directory);
}

void OpenFiles::CloseAll() {
  ErrorNumber first_failure = ErrorNumber::kNone;
  for (std::optional<RecordFile>& slot : files_) {
    if (!slot) continue;
    try {
      slot->Close();
    } catch (const ProgramError& error) {
      if (first_failure == ErrorNumber::kNone) first_failure = error.number();
    }
    slot.reset();
  }
  if (first_failure != ErrorNumber::kNone) Raise(first_failure);
}

void OpenFiles::CloseAllQuietly() noexcept {
  try {
    CloseAll();
  } catch (const ProgramError&) {
    // Already reported; the run ends all the same.
  }
}

}  // namespace logsnip
