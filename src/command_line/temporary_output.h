// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_COMMAND_LINE_TEMPORARY_OUTPUT_H_
#define LOGSNIP_COMMAND_LINE_TEMPORARY_OUTPUT_H_

#include <optional>
#include <string>

#include "log/disk.h"
#include "log/record_file.h"

namespace logsnip {

// One output of the command-line job: a record file written under a
// temporary name beside its final one until it is published. Unless kept,
// it is removed when destroyed: the temporary file, or the published one.
class TemporaryOutput {
 public:
  // Creates the temporary file exclusively in the folder of `final_path`,
  // its records gathered into large writes. Raises the disk's error.
  TemporaryOutput(Disk& disk, std::string final_path);
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  ~TemporaryOutput();

  RecordFile& file() { return *file_; }
  const std::string& final_path() const { return final_path_; }
  // The folder that holds the output (FolderOf its final path).
  std::string folder() const;

  // Gives the synced file its final name, never replacing a file. Raises
  // kFileAlreadyExists when one has appeared there, or the disk's error.
  void Publish();
  // The output stays, whatever comes.
  void Keep() { kept_ = true; }

 private:
  Disk& disk_;
  std::string final_path_;
  std::string temporary_path_;
  std::optional<RecordFile> file_;
  bool published_ = false;
  bool kept_ = false;
};

}  // namespace logsnip

#endif  // LOGSNIP_COMMAND_LINE_TEMPORARY_OUTPUT_H_
