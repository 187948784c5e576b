// SPDX-License-Identifier: MIT
#include "support/record_file_at.h"

#include "errors/system_failure.h"
#include "log/path_folder.h"

namespace logsnip::testing {
namespace {

// The folder of `path`, open for one call.
class FolderOf {
 public:
  FolderOf(Disk& disk, const std::string& path) : disk_(disk), dir_(logsnip::FolderOf(path)) {
    RaiseIfFailed(disk_.OpenFolder(dir_, &handle_));
  }
  FolderOf(const FolderOf&) = delete;
  FolderOf& operator=(const FolderOf&) = delete;
  ~FolderOf() { static_cast<void>(disk_.Close(handle_)); }
  FileHandle handle() const { return handle_; }
  const std::string& dir() const { return dir_; }

 private:
  Disk& disk_;
  std::string dir_;
  FileHandle handle_ = -1;
};

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

RecordFile OpenForReadingAt(Disk& disk, const std::string& path) {
  FolderOf folder(disk, path);
  return RecordFile::OpenInFolder(disk, folder.handle(), NameOf(path));
}

RecordFile CreateNewAt(Disk& disk, const std::string& path, WriteMode mode) {
  FolderOf folder(disk, path);
  return RecordFile::CreateInFolder(disk, folder.handle(), NameOf(path),
                                    NewFileAccess::kAsUmaskLets, folder.dir(), mode);
}

}  // namespace logsnip::testing
