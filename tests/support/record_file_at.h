// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_RECORD_FILE_AT_H_
#define LOGSNIP_TESTS_SUPPORT_RECORD_FILE_AT_H_

#include <string>

#include "log/disk.h"
#include "log/record_file.h"

namespace logsnip::testing {

// The existing file at `path` (its folder: everything before the last
// "/", else "."), opened for reading as RecordFile::OpenInFolder opens
// it, through a folder opened for the call. Raises as that does, and the
// disk's error of opening the folder.
RecordFile OpenForReadingAt(Disk& disk, const std::string& path);

// A new file at `path`, created as RecordFile::CreateInFolder creates it
// (permission bits 0666 less the umask, the interactive run's), through
// a folder opened for the call. Raises as that does.
RecordFile CreateNewAt(Disk& disk, const std::string& path,
                       WriteMode mode = WriteMode::kEachRecord);

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_RECORD_FILE_AT_H_
