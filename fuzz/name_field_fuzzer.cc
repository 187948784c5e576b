// SPDX-License-Identifier: MIT
// Feeds any text to the name rules and checks that it gives either the
// bad-name error (64) or a drive and a name field of 11 characters, nothing
// else:
// - the drive is 0 to 25, and 0 unless the text has a one-character drive
//   prefix;
// - the 11 positions hold no control character and no ".", and their
//   characters are the name part's own, in order;
// - a bad name has a reason: a ":" first or after two or more characters,
//   a drive prefix other than "@" and A to Y, or a control character or a
//   misplaced "." in the name part;
// - the file name that the field designates is at most 12 characters and
//   gives the same field again when it is a plain name (no ":", a base name
//   that is not all blanks).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "errors/error_number.h"
#include "log/name_field.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The part of `text` after a one-character drive prefix, or all of it.
std::string_view NamePart(std::string_view text) {
  const std::size_t colon = text.find(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

// Whether `text` gives a reason for the bad-name error.
bool HasReasonToBeBad(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    if (colon != 1) return true;
    const char prefix = text[0];
    const bool drive_letter = (prefix >= 'A' && prefix <= 'Y') || (prefix >= 'a' && prefix <= 'y');
    if (prefix != '@' && !drive_letter) return true;
  }
  for (char c : NamePart(text)) {
    if (static_cast<unsigned char>(c) < 32 || c == '.') return true;
  }
  return false;
}

// Whether the characters of `field` that are not blanks, taken in order,
// are a subsequence of `name`.
bool IsSubsequence(std::string_view field, std::string_view name) {
  std::size_t at = 0;
  for (char c : field) {
    if (c == ' ') continue;
    at = name.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  logsnip::NameField field;
  if (const logsnip::ErrorNumber error = logsnip::ParseNameField(text, &field);
      error != logsnip::ErrorNumber::kNone) {
    Check(error == logsnip::ErrorNumber::kBadFileName);
    Check(HasReasonToBeBad(text));
    return 0;
  }

  Check(field.drive >= 0 && field.drive <= 25);
  if (text.find(':') == std::string_view::npos) Check(field.drive == 0);
  const std::string positions = std::string(field.base.data(), field.base.size()) +
                                std::string(field.extension.data(), field.extension.size());
  Check(positions.size() == 11);
  for (char c : positions) Check(static_cast<unsigned char>(c) >= 32 && c != '.');
  Check(IsSubsequence(positions, NamePart(text)));

  const std::string name = logsnip::DesignatedName(field);
  Check(name.size() <= 12);
  const std::string_view base(field.base.data(), field.base.size());
  if (name.find(':') == std::string::npos && !IsBlank(base)) {
    logsnip::NameField again;
    Check(logsnip::ParseNameField(name, &again) == logsnip::ErrorNumber::kNone);
    Check(again.drive == 0 && again.base == field.base && again.extension == field.extension);
  }
  return 0;
}
