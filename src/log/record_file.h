// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_RECORD_FILE_H_
#define LOGSNIP_LOG_RECORD_FILE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "errors/error_number.h"
#include "errors/system_failure.h"
#include "log/disk.h"
#include "log/log_reader.h"
#include "log/log_record.h"

namespace logsnip {

inline constexpr int kBlockLength = 128;  // records are read and written in pairs
inline constexpr int kMaxRecordNumber = 32767;

// The length of a file written with records 1 to `records`: whole blocks,
// the last one half zeros when `records` is odd.
std::uint64_t WrittenLength(std::int64_t records);

// An open file of 64-byte records with one record buffer. Records are
// numbered from 1; record n lies at bytes 64 * (n - 1) to 64 * n - 1.
// Writes go out as whole 128-byte blocks; a file opened for reading is read
// through a LogReader in one piece (a piece of 2 MiB holds every record a
// number reaches).
// Bytes past the end of the file, or past a shorter end it has shrunk to
// since it was opened, read as zero. Not copyable; closes itself when
// destroyed.
class RecordFile {
 public:
  // Opens the existing ordinary file `name` of the open folder `folder`
  // for reading only (it is never created or written), following a
  // symbolic link, into `*file`. Returns the disk's failure, `*file`
  // untouched: kFileNotFound when it is absent.
  [[nodiscard]] static SystemFailure OpenInFolder(Disk& disk, FileHandle folder,
                                                  const std::string& name,
                                                  std::optional<RecordFile>* file);
  // Creates the new empty file `name` in the open folder `folder`, which
  // is `directory` (for directory()), for writing, with the permission
  // bits `access` says, into `*file`. Returns kFileAlreadyExists when
  // something of that name exists (it stays untouched), or the disk's
  // failure, `*file` untouched.
  [[nodiscard]] static SystemFailure CreateInFolder(Disk& disk, FileHandle folder,
                                                    const std::string& name, NewFileAccess access,
                                                    std::string directory,
                                                    std::optional<RecordFile>* file);
  // Takes over `handle`, a file that the caller opened on `disk`, into
  // `*file`: for reading only, or, when `writable`, a new empty file for
  // writing. The handle is the file's from here on. Returns the disk's
  // failure of finding its length, the handle closed and `*file` untouched.
  [[nodiscard]] static SystemFailure Adopt(Disk& disk, FileHandle handle, bool writable,
                                           std::optional<RecordFile>* file);

  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // The file's length in bytes: its length when opened, grown by writes.
  std::uint64_t length() const { return length_; }
  // Whole records in the file: the length divided by 64, rounded up, so a
  // partial last record counts as one record.
  int RecordCount() const;

  // Reads record `number` into the buffer. Returns kBadRecordNumber for 0,
  // kIllegalFunctionCall for a negative number, and kOverflow for a number
  // above 32767 that lies inside the file, the buffer untouched; a record
  // past the end reads as 64 zero bytes, whatever its number. A disk error
  // is returned with the file left open and the buffer untouched. Reading
  // or writing a closed file returns kIllegalFunctionCall. Every function
  // below returns its failure, ok() on success: a disk error with what the
  // system said, a refusal of its own with its number alone.
  [[nodiscard]] SystemFailure Read(int number);
  // Writes the buffer as record `number`, growing the file to the end of
  // the record's block, so that the file's length stays a multiple of 128.
  // Same number checks as Read, kOverflow for any number above 32767. A
  // failed write puts the file back as it was before the write (a torn
  // block is rewritten with its old bytes, a new one cut off); then a
  // full disk closes the file and returns kDiskFull, and any other disk
  // error is returned with the file left open. Writing a file opened for
  // reading returns kDiskWriteProtect and touches nothing.
  [[nodiscard]] SystemFailure Write(int number);
  // Writes `records`, whole 64-byte records, after the `written` records
  // that a file created for writing holds, in one write (the disk's WriteAt)
  // from the caller's buffer, with no limit on record numbers: the
  // command-line form's outputs of any size. An odd count in all ends in a
  // zero half, as Write leaves it: appended to `records` for the write (no
  // copy when its capacity holds 64 bytes more) and taken off again, so
  // that `records` comes back as it was given. A length other than
  // WrittenLength(written) or a part of a record return
  // kIllegalFunctionCall; a file opened for reading returns
  // kDiskWriteProtect. A failed write cuts the file back to its `written`
  // records and returns the disk's error, a full disk closing the file
  // first.
  [[nodiscard]] SystemFailure AppendRecords(std::int64_t written,
                                            std::vector<std::uint8_t>& records);
  // Nothing waits in memory: every write reaches the disk as it is made, so
  // this writes nothing. Returns kIllegalFunctionCall on a closed file.
  [[nodiscard]] SystemFailure Flush();
  // Takes the file's length from the disk again, for a file opened for
  // reading that may have grown: the records past the old end become
  // readable. Returns the disk's error.
  [[nodiscard]] SystemFailure RefreshLength();

  // The record buffer: what the last read filled, what the next write sends.
  LogRecord& buffer() { return buffer_; }
  const LogRecord& buffer() const { return buffer_; }

  bool is_open() const { return open_; }
  // The disk the file lies on.
  Disk& disk() { return *disk_; }
  // Whether the file was created for writing.
  bool writable() const { return writable_; }
  // The directory that holds a file created by CreateInFolder, as it was
  // given; empty for any other file.
  const std::string& directory() const { return directory_; }
  // Makes what was written durable (the disk's Sync).
  // Does nothing for a file opened for reading; returns the disk's error,
  // the file staying open, and kIllegalFunctionCall on a closed file.
  [[nodiscard]] SystemFailure Sync();
  // Closes the file; returns the disk's error, after which
  // the file counts as closed all the same. Closing a closed file does
  // nothing.
  [[nodiscard]] SystemFailure Close();

 private:
  using Block = std::array<std::uint8_t, kBlockLength>;

  RecordFile(Disk& disk, FileHandle handle, std::uint64_t length, bool writable,
             std::string directory);
  // The error of a record number that no read or write may use, kNone
  // for one they may.
  ErrorNumber CheckNumber(int number, bool writing) const;
  // Makes the last block of a file created for writing the one at `offset`,
  // as the file holds it (reading it when it is not the last one). Returns
  // the disk's failure.
  SystemFailure HoldBlock(std::uint64_t offset);
  // Closes without raising; the file counts as closed.
  void CloseQuietly() noexcept;
  // Forgets the bytes kept of the file: the next look reads the disk.
  void ForgetCache() noexcept;

  Disk* disk_;
  FileHandle handle_;
  std::uint64_t length_;
  bool writable_;
  bool open_ = true;
  std::string directory_;
  LogRecord buffer_{};
  // The reader of a file opened for reading, of the file's length.
  LogReader reader_;
  // A file created for writing keeps the last block it wrote (or read
  // back), as the file holds it.
  Block last_block_{};
  std::uint64_t last_block_offset_ = 0;
  bool last_block_known_ = false;
};

}  // namespace logsnip

#endif  // LOGSNIP_LOG_RECORD_FILE_H_
