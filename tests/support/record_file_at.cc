// SPDX-License-Identifier: MIT
#include "support/record_file_at.h"

#include "log/path_folder.h"

namespace logsnip::testing {
namespace {

// The folder of `path`, opened by Open for one call and closed on
// destruction.
class FolderOf {
 public:
  // The qualified logsnip::FolderOf names the function; unqualified, the name would mean this
  // class.
  FolderOf(Disk& disk, const std::string& path) : disk_(disk), dir_(logsnip::FolderOf(path)) {}
  FolderOf(const FolderOf&) = delete;
  FolderOf& operator=(const FolderOf&) = delete;
  ~FolderOf() {
    // handle_ stays -1 unless Open succeeded, so a folder that failed to open is not closed. The
    // result of Close is dropped, since a destructor has no way to return it.
    if (handle_ >= 0) static_cast<void>(disk_.Close(handle_));
  }
  // Opens it; returns the disk's failure.
  SystemFailure Open() {
    // A local takes the result, so whatever a failed OpenFolder leaves in it never reaches handle_
    // and the destructor.
    FileHandle handle = -1;
    SystemFailure failure = disk_.OpenFolder(dir_, &handle);
    if (failure.ok()) handle_ = handle;
    return failure;
  }
  FileHandle handle() const { return handle_; }
  const std::string& dir() const { return dir_; }

 private:
  Disk& disk_;
  std::string dir_;
  FileHandle handle_ = -1;
};

// The part after the last slash: "logs/a.txt" gives "a.txt", "a.txt" gives itself, and "logs/"
// gives an empty name.
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SystemFailure OpenForReadingAt(Disk& disk, const std::string& path,
                               std::optional<RecordFile>* file) {
  FolderOf folder(disk, path);
  if (SystemFailure failure = folder.Open(); !failure.ok()) return failure;
  // The folder handle is closed as this function returns, after OpenInFolder has finished with it.
  return RecordFile::OpenInFolder(disk, folder.handle(), NameOf(path), file);
}

SystemFailure CreateNewAt(Disk& disk, const std::string& path, std::optional<RecordFile>* file) {
  FolderOf folder(disk, path);
  if (SystemFailure failure = folder.Open(); !failure.ok()) return failure;
  return RecordFile::CreateInFolder(disk, folder.handle(), NameOf(path),
                                    NewFileAccess::kAsUmaskLets, folder.dir(), file);
}

}  // namespace logsnip::testing
