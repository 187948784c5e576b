// SPDX-License-Identifier: MIT
#include "log/name_field.h"

#include <algorithm>
#include <cstddef>

#include "log/letter_case.h"

namespace logsnip {

namespace {

constexpr std::size_t kFieldLength = kBaseLength + kExtensionLength;

// The drive of a one-character prefix: "@" the current drive, A to Y (in
// either case) drives 1 to 25. Any other character is a bad name: -1.
int DriveOf(char prefix) {
  if (prefix == '@') return 0;
  prefix = ToUpperAscii(prefix);
  const int drive = prefix - 'A' + 1;
  if (drive < 1 || drive >= kDriveCount) return -1;
  return drive;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

ErrorNumber ParseNameField(std::string_view text, NameField* parsed) {
  NameField field;
  std::size_t colon = text.find(':');
  std::string_view name = text;
  if (colon != std::string_view::npos) {
    if (colon != 1) return ErrorNumber::kBadFileName;  // nothing, or a device name, before it
    field.drive = DriveOf(text[0]);
    if (field.drive < 0) return ErrorNumber::kBadFileName;
    name = text.substr(colon + 1);
  }

  // The positions of the base name, then those of the extension.
  std::array<char, kFieldLength> positions;
  positions.fill(' ');
  std::size_t filled = 0;
  for (std::size_t i = 0; i < name.size() && filled < kFieldLength; ++i) {
    char c = name[i];
    if (static_cast<unsigned char>(c) < 32) return ErrorNumber::kBadFileName;
    if (c != '.') {
      positions[filled++] = c;
    } else if (filled == 0 || filled > kBaseLength) {
      return ErrorNumber::kBadFileName;
    } else {
      filled = kBaseLength;  // the free base positions stay blank
    }
  }
  std::copy_n(positions.begin(), kBaseLength, field.base.begin());
  std::copy_n(positions.begin() + kBaseLength, kExtensionLength, field.extension.begin());
  *parsed = field;
  return ErrorNumber::kNone;
}

std::string DesignatedName(const NameField& field) {
  std::string name(WithoutTrailingBlanks({field.base.data(), field.base.size()}));
  std::string_view extension =
      WithoutTrailingBlanks({field.extension.data(), field.extension.size()});
  if (!extension.empty()) {
    name += '.';
    name += extension;
  }
  return name;
}

}  // namespace logsnip
