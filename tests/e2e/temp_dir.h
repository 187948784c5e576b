// SPDX-License-Identifier: MIT
// A fresh directory per test, with helpers for the files in it.
#ifndef LOGSNIP_TESTS_E2E_TEMP_DIR_H_
#define LOGSNIP_TESTS_E2E_TEMP_DIR_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace logsnip::e2e {

// An empty directory made with mkdtemp under $TMPDIR (or /tmp), removed with
// everything in it when the object goes away.
class TempDir {
 public:
  // Creates the directory. Throws std::runtime_error when mkdtemp fails.
  TempDir();
  // Removes the directory and its contents; errors are ignored.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's absolute path.
  const std::filesystem::path& Path() const;
  // Path of `name` inside the directory.
  std::filesystem::path PathOf(std::string_view name) const;
  // Creates or replaces `name` with exactly `bytes`. Throws
  // std::runtime_error when the file cannot be written.
  void WriteFile(std::string_view name, std::string_view bytes) const;
  // The bytes of `name`. Throws std::runtime_error when it cannot be read.
  std::string ReadFile(std::string_view name) const;
  // Whether an entry called `name` exists.
  bool Exists(std::string_view name) const;
  // The names of all entries in the directory, sorted.
  std::vector<std::string> FileNames() const;

 private:
  std::filesystem::path path_;
};

}  // namespace logsnip::e2e

#endif  // LOGSNIP_TESTS_E2E_TEMP_DIR_H_
