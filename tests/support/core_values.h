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
#include "log/disk.h"
#include "log/drives.h"
#include "log/name_field.h"
#include "log/callers_names.h"
#include "log/numeric_value.h"
#include "log/record_file.h"
#include "log/rename_probe.h"

namespace logsnip::testing {

// The file that RecordFile::OpenForReading opens.
inline RecordFile OpenedForReading(Disk& disk, const std::string& path) {
  std::optional<RecordFile> file;
  RaiseIfFailed(RecordFile::OpenForReading(disk, path, &file));
  return *std::move(file);
}

// The file that RecordFile::CreateNew creates.
inline RecordFile CreatedNew(Disk& disk, const std::string& path,
                             WriteMode mode = WriteMode::kEachRecord) {
  std::optional<RecordFile> file;
  RaiseIfFailed(RecordFile::CreateNew(disk, path, &file, mode));
  return *std::move(file);
}

// The failure of opening `path` for reading; kNone when it opens.
inline ErrorNumber OpenFailure(Disk& disk, const std::string& path) {
  std::optional<RecordFile> file;
  return RecordFile::OpenForReading(disk, path, &file);
}

// The failure of creating `path`; kNone when it is created.
inline ErrorNumber CreateFailure(Disk& disk, const std::string& path) {
  std::optional<RecordFile> file;
  return RecordFile::CreateNew(disk, path, &file);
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
inline RecordFile Adopted(Disk& disk, FileHandle handle, bool writable,
                          WriteMode mode = WriteMode::kEachRecord) {
  std::optional<RecordFile> file;
  RaiseIfFailed(RecordFile::Adopt(disk, handle, writable, &file, mode));
  return *std::move(file);
}

// Drives::Directory's folder.
inline std::string DirectoryOf(const Drives& drives, const NameField& field) {
  std::string dir;
  RaiseIfFailed(drives.Directory(field, &dir));
  return dir;
}

// Drives::FindExisting's path.
inline std::string FindExistingOf(Drives& drives, const NameField& field) {
  std::string path;
  RaiseIfFailed(drives.FindExisting(field, &path));
  return path;
}

// Drives::PathForNew's path.
inline std::string PathForNewOf(Drives& drives, const NameField& field) {
  std::string path;
  RaiseIfFailed(drives.PathForNew(field, &path));
  return path;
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
