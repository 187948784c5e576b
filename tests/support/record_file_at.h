// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_RECORD_FILE_AT_H_
#define LOGSNIP_TESTS_SUPPORT_RECORD_FILE_AT_H_

#include <optional>
#include <string>

#include "errors/system_failure.h"
#include "log/disk.h"
#include "log/record_file.h"

namespace logsnip::testing {

// Opens the existing file at `path` (its folder: everything before the
// last "/", else ".") for reading into `*file`, as RecordFile::OpenInFolder
// opens it, through a folder opened for the call. Returns as that does,
// and the disk's failure of opening the folder.
SystemFailure OpenForReadingAt(Disk& disk, const std::string& path,
                               std::optional<RecordFile>* file);

// Creates a new file at `path` into `*file`, as RecordFile::CreateInFolder
// creates it (permission bits 0666 less the umask, the interactive run's),
// through a folder opened for the call. Returns as that does, and the
// disk's failure of opening the folder.
SystemFailure CreateNewAt(Disk& disk, const std::string& path, std::optional<RecordFile>* file);

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_RECORD_FILE_AT_H_
