// SPDX-License-Identifier: MIT
#include "terminal/locale_codec.h"

#include <langinfo.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <utility>

#include "codepage/cp437.h"

namespace logsnip {

namespace {

// Stand-ins for bytes 128 to 255, in code page order: accented letters,
// symbols, box lines, blocks, Greek letters and signs.
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"
    "++++-+++++++-+++"
    "+++++++++++#####"
    "aBGpSsmtFTOdifeU"
    "=+><||/=o.. n2# ";
static_assert(kHighStandIns.size() == 128);

// A conversion from `from` to `to`, or nullptr when iconv has none.
iconv_t Open(const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  // iconv_open gives -1 on failure.
  return reinterpret_cast<std::intptr_t>(cd) == -1 ? nullptr : cd;
}

bool IsUtf8(std::string_view codeset) {
  return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

// The C and POSIX locales' names for ASCII.
bool IsAscii(std::string_view codeset) {
  return codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
         codeset == "US-ASCII";
}

// `input` converted by `cd` as far as it goes; `rest` gets the bytes of
// a character cut off at the end. Bytes that cannot be converted are
// skipped one at a time.
std::string Convert(iconv_t cd, std::string_view input, std::string* rest) {
  std::string out;
  std::array<char, 256> buffer{};
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  while (in_left > 0) {
    char* to = buffer.data();
    std::size_t to_left = buffer.size();
    const std::size_t result = iconv(cd, &in, &in_left, &to, &to_left);
    out.append(buffer.data(), static_cast<std::size_t>(to - buffer.data()));
    if (result != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (errno == EINVAL) {  // cut off at the end
      if (rest != nullptr) rest->assign(in, in_left);
      break;
    }
    // EILSEQ: no character of the set; skip one byte.
    ++in;
    --in_left;
  }
  // Back to the initial state for the next text.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return out;
}

}  // namespace

std::string LocaleCodeset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string program_locale = current == nullptr ? "C" : current;
  std::string codeset = "ANSI_X3.4-1968";
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* name = nl_langinfo(CODESET);
    if (name != nullptr) codeset = name;
  }
  std::setlocale(LC_CTYPE, program_locale.c_str());
  return codeset;
}

char AsciiStandIn(std::uint8_t byte) {
  if (byte >= 32 && byte < 127) return static_cast<char>(byte);
  if (byte == 0) return ' ';
  if (byte >= 128) return kHighStandIns[byte - 128u];
  return '?';
}

LocaleCodec::LocaleCodec(std::string_view codeset) {
  if (IsUtf8(codeset) || IsAscii(codeset)) return;
  const std::string name(codeset);
  from_locale_ = Open("UTF-8", name.c_str());
  to_locale_ = Open(name.c_str(), "UTF-8");
  if (from_locale_ == nullptr || to_locale_ == nullptr) Close();
}

LocaleCodec::~LocaleCodec() {
  Close();
}

LocaleCodec::LocaleCodec(LocaleCodec&& other) noexcept
    : from_locale_(std::exchange(other.from_locale_, nullptr)),
      to_locale_(std::exchange(other.to_locale_, nullptr)),
      pending_(std::move(other.pending_)) {}

LocaleCodec& LocaleCodec::operator=(LocaleCodec&& other) noexcept {
  if (this != &other) {
    Close();
    from_locale_ = std::exchange(other.from_locale_, nullptr);
    to_locale_ = std::exchange(other.to_locale_, nullptr);
    pending_ = std::move(other.pending_);
  }
  return *this;
}

void LocaleCodec::Close() {
  if (from_locale_ != nullptr) iconv_close(from_locale_);
  if (to_locale_ != nullptr) iconv_close(to_locale_);
  from_locale_ = nullptr;
  to_locale_ = nullptr;
}

std::string LocaleCodec::Decode(std::string_view bytes) {
  if (!converts()) return std::string(bytes);
  std::string input = std::exchange(pending_, std::string());
  input.append(bytes);
  return Convert(from_locale_, input, &pending_);
}

CellGlyphs LocaleCodec::Glyphs() const {
  CellGlyphs glyphs = Utf8CellGlyphs();
  if (!converts()) return glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    std::string& glyph = glyphs[static_cast<std::size_t>(byte)];
    std::string encoded = Convert(to_locale_, glyph, nullptr);
    if (encoded.empty()) encoded = std::string(1, AsciiStandIn(static_cast<std::uint8_t>(byte)));
    glyph = std::move(encoded);
  }
  return glyphs;
}

}  // namespace logsnip
