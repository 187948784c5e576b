// SPDX-License-Identifier: MIT
#include "temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace logsnip::e2e {

// Makes a uniquely named directory, keeps its absolute path while the object lives and deletes the
// tree with it. The file helpers build their paths from that stored path, so a later change of
// working directory does not affect them.
TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/logsnip-e2e-XXXXXX";
  // Replaces the X's in place, so `pattern` then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed for " + pattern);
  }
  path_ = std::filesystem::absolute(pattern);
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

const std::filesystem::path& TempDir::Path() const {
  return path_;
}

std::filesystem::path TempDir::PathOf(std::string_view name) const {
  return path_ / name;
}

void TempDir::WriteFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so the check below also sees a write that fails only then.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + PathOf(name).string());
}

std::string TempDir::ReadFile(std::string_view name) const {
  std::error_code error;
  auto size = std::filesystem::file_size(PathOf(name), error);
  std::ifstream in(PathOf(name), std::ios::binary);
  // On error `size` is the maximum value, unusable as a length.
  std::string bytes(error ? 0 : size, '\0');
  if (error || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    throw std::runtime_error("cannot read " + PathOf(name).string());
  }
  return bytes;
}

bool TempDir::Exists(std::string_view name) const {
  std::error_code ignored;
  // Links are not followed, so a dangling one counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(PathOf(name), ignored));
}

std::vector<std::string> TempDir::FileNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace logsnip::e2e
