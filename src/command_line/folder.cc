// SPDX-License-Identifier: MIT
#include "command_line/folder.h"

#include <utility>

#include "errors/error_number.h"
#include "errors/program_error.h"
#include "log/letter_case.h"

namespace logsnip {
Folder::Folder(Disk& disk, std::string path) : disk_(disk), path_(std::move(path)) {
  RaiseIfFailed(disk_.OpenFolder(path_, &handle_));
}

Folder::~Folder() {
  static_cast<void>(disk_.Close(handle_));
}

std::optional<FileFacts> Folder::Examine(const std::string& name) {
  FileFacts facts;
  const SystemFailure error = disk_.Examine(handle_, name, LinkFacts::kOfTheLink, &facts);
  if (error == ErrorNumber::kFileNotFound) return std::nullopt;
  RaiseIfFailed(error);
  return facts;
}

FileFacts Folder::ExamineOpen(FileHandle handle) {
  FileFacts facts;
  RaiseIfFailed(disk_.ExamineOpen(handle, &facts));
  return facts;
}

bool Folder::Names(const std::string& name, FileHandle handle) {
  const std::optional<FileFacts> named = Examine(name);
  return named.has_value() && named->SameFileAs(ExamineOpen(handle));
}

void Folder::RaiseUnlessTookEffect(const SystemFailure& failure, const std::string& name,
                                   FileHandle handle) {
  if (failure.ok()) return;
  if (!TookEffect(name, handle)) RaiseWithCause(failure);
}

bool Folder::TookEffect(const std::string& name, FileHandle handle) noexcept {
  try {
    return Names(name, handle);
  } catch (const ProgramError&) {
    return false;  // what cannot be seen did not take effect
  }
}

void Folder::RemoveIfItNames(const std::string& name, FileHandle handle) noexcept {
  try {
    if (Names(name, handle)) static_cast<void>(disk_.RemoveFromFolder(handle_, name));
  } catch (const ProgramError&) {
    // What cannot be examined is not removed.
  }
}

std::optional<std::string> Folder::Find(const std::string& name, bool links_too) {
  if (!IsUsableHostName(name)) return std::nullopt;
  for (const std::string& candidate : CaseMatches(List(), name)) {
    const std::optional<FileFacts> facts = Examine(candidate);
    if (!facts) continue;  // gone since the listing
    if (facts->kind == FileFacts::Kind::kOrdinary ||
        (links_too && facts->kind == FileFacts::Kind::kSymbolicLink)) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::vector<std::string> Folder::List() {
  std::vector<std::string> names;
  RaiseIfFailed(disk_.ListFolder(handle_, &names));
  return names;
}

void Folder::Sync() {
  RaiseIfFailed(disk_.SyncFolder(handle_));
}

bool Folder::IsSameAs(Folder& other) {
  return ExamineOpen(handle_).SameFileAs(other.ExamineOpen(other.handle_));
}

}  // namespace logsnip
