// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_CORE_VALUES_H_
#define LOGSNIP_TESTS_SUPPORT_CORE_VALUES_H_

// The core's calls in the shape of a value and a raised failure, for
// tests: each raises what the call returns (RaiseIfFailed), which ErrorOf
// catches and which fails a test that expected none. Header-only.

#include <optional>
#include <string>
#include <utility>

#include "errors/program_error.h"
#include "log/callers_names.h"
#include "log/disk.h"
#include "log/drives.h"
#include "log/name_field.h"
#include "log/numeric_value.h"
#include "log/record_file.h"
#include "log/rename_probe.h"
#include "support/record_file_at.h"

namespace logsnip::testing {

// The file at `path`, opened for reading (OpenForReadingAt).
inline RecordFile OpenedForReading(Disk& disk, const std::string& path) {
  std::optional<RecordFile> file;
  RaiseIfFailed(OpenForReadingAt(disk, path, &file));
  return *std::move(file);
}

// The new file at `path` (CreateNewAt).
inline RecordFile CreatedNew(Disk& disk, const std::string& path) {
  std::optional<RecordFile> file;
  RaiseIfFailed(CreateNewAt(disk, path, &file));
  return *std::move(file);
}

// The failure of opening `path` for reading; ok() when it opens.
inline SystemFailure OpenFailure(Disk& disk, const std::string& path) {
  std::optional<RecordFile> file;
  return OpenForReadingAt(disk, path, &file);
}

// The failure of creating `path`; ok() when it is created.
inline SystemFailure CreateFailure(Disk& disk, const std::string& path) {
  std::optional<RecordFile> file;
  return CreateNewAt(disk, path, &file);
}

// Record `number` of `file`, as RecordFile::Read leaves it in the buffer.
inline LogRecord ReadOf(RecordFile& file, int number) {
  RaiseIfFailed(file.Read(number));
  return file.buffer();
}

// The name field of `text` (ParseNameField).
inline NameField FieldOf(std::string_view text) {
  NameField field;
  RaiseIfFailed(ParseNameField(text, &field));
  return field;
}

// The failure of parsing `text` as a name field; kNone when it parses.
inline ErrorNumber ParseFailure(std::string_view text) {
  NameField field;
  return ParseNameField(text, &field);
}

// The file that RecordFile::Adopt makes of `handle`.
inline RecordFile Adopted(Disk& disk, FileHandle handle, bool writable) {
  std::optional<RecordFile> file;
  RaiseIfFailed(RecordFile::Adopt(disk, handle, writable, &file));
  return *std::move(file);
}

// Drives::Directory's folder.
inline std::string DirectoryOf(const Drives& drives, const NameField& field) {
  std::string dir;
  RaiseIfFailed(drives.Directory(field, &dir));
  return dir;
}

// Drives::FindExisting's name.
inline std::string FindExistingOf(Drives& drives, const NameField& field) {
  std::string name;
  RaiseIfFailed(drives.FindExisting(field, &name));
  return name;
}

// The file that Drives::OpenExisting opens.
inline RecordFile OpenedExisting(Drives& drives, const NameField& field) {
  std::optional<RecordFile> file;
  RaiseIfFailed(drives.OpenExisting(field, &file));
  return *std::move(file);
}

// The file that Drives::CreateNew creates.
inline RecordFile CreatedFor(Drives& drives, const NameField& field) {
  std::optional<RecordFile> file;
  RaiseIfFailed(drives.CreateNew(field, &file));
  return *std::move(file);
}

// Drives::SameDirectory's answer.
inline bool SameDirectoryOf(Drives& drives, const NameField& a, const NameField& b) {
  bool same = false;
  RaiseIfFailed(drives.SameDirectory(a, b, &same));
  return same;
}

// NamesNewCallersFile's answer.
inline bool NamesNewCallers(Drives& drives, const NameField& field) {
  bool names = false;
  RaiseIfFailed(NamesNewCallersFile(drives, field, &names));
  return names;
}

// The rename probe, which always raises.
inline void Probe(Drives& drives, const NameField& field) {
  RaiseIfFailed(RenameProbe(drives, field));
}

// NumericValue's value.
inline double ValueOf(std::string_view text) {
  const NumericResult number = NumericValue(text);
  RaiseIfFailed(number.failure);
  return number.value;
}

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_CORE_VALUES_H_
