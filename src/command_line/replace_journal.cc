// SPDX-License-Identifier: MIT
#include "command_line/replace_journal.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <system_error>
#include <utility>

#include "command_line/checksum.h"

namespace logsnip {
namespace {

// Turns the journal of a replace into lines of text and back. The encoders build an entry field by
// field and pass it to Sealed, which ends it with a checksum that also covers the nonce.
// ReadJournal goes the other way: Words cuts a line, Checks compares the checksum, and only then
// are the values parsed. Writers and readers share the field name arrays, so a change of order
// there must be matched in the index numbers on both sides. The readers refuse spellings that the
// writers would not produce, which is what lets an accepted entry be encoded again to the same
// bytes.
constexpr std::string_view kMagic = "logsnip-journal";
constexpr std::string_view kVersion = "1";
constexpr std::string_view kRound = "round";
constexpr std::string_view kCheck = "check";
constexpr std::string_view kNone = "-";
constexpr std::string_view kKindDate = "date";
constexpr std::string_view kKindOnOrBefore = "on-or-before";
constexpr std::string_view kHexDigits = "0123456789abcdef";

// The fields of each entry after its head, in the order they are written.
constexpr std::array<std::string_view, 12> kStartFields = {
    "nonce",        "date",       "kind",       "saved",      "directory", "callers",
    "saved-folder", "saved-name", "saved-file", "fresh-name", "fresh",     kCheck};
// The check has to stay last here and in kStartFields, since Words measures the checksummed text
// back from the last word.
constexpr std::array<std::string_view, 6> kRoundFields = {"next",  "next-name",  "live",
                                                          "stale", "stale-name", kCheck};

// --- Writing ---

std::string HexOfNumber(std::uint64_t value, int digits) {
  // The width is fixed and filled from the right, so 0x1a in 4 digits gives "001a". Higher digits
  // that do not fit would be dropped; 16 digits for 64 bits and 8 for 32 bits lose nothing.
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kHexDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

// Used both for the nonce field and as the start of every entry's checksum, so changing this form
// changes the checks of round entries too.
std::string NonceText(std::uint64_t nonce) {
  return HexOfNumber(nonce, 16);
}

std::string ChecksumText(std::uint32_t checksum) {
  return HexOfNumber(checksum, 8);
}

void AppendByteHex(std::string& text, unsigned char byte) {
  text += kHexDigits[byte >> 4];
  text += kHexDigits[byte & 0xF];
}

// A string's bytes in hexadecimal, "-" for the empty string.
std::string StringText(std::string_view bytes) {
  // ReadString refuses an empty value, so the empty string needs a mark. It cannot be confused
  // with real bytes: a string that is itself "-" is written "2d".
  if (bytes.empty()) return std::string(kNone);
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) AppendByteHex(text, static_cast<unsigned char>(c));
  return text;
}

// Whether a byte of the date is written as it is.
bool IsPlainDateByte(unsigned char byte) {
  // "%", the space and the line feed are not plain, so a date can neither imitate an escape nor
  // break the entry into other words or lines. "1/2" becomes "1%2f2".
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 'A' && byte <= 'Z') || byte == '-';
}

// The date as it is, with each other byte as "%" and its two digits.
std::string DateText(std::string_view date) {
  // An empty date stays an empty value, without the "-" that StringText uses, because "-" is a
  // plain date byte and would read back as a date.
  std::string text;
  for (const char c : date) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsPlainDateByte(byte)) {
      text += c;
    } else {
      text += '%';
      AppendByteHex(text, byte);
    }
  }
  return text;
}

std::string MarkText(const FileMark& mark) {
  return std::to_string(mark.device) + ":" + std::to_string(mark.inode) + ":" +
         std::to_string(mark.size) + ":" + ChecksumText(mark.checksum);
}

// Takes the checksum so far, so that calls can be chained over several pieces of text without
// joining them first.
std::uint32_t ChecksumOf(std::uint32_t crc, std::string_view text) {
  return ExtendChecksum(crc,
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The entry's check: the CRC-32 of the nonce's digits and then `text`.
std::uint32_t EntryCheck(std::uint64_t nonce, std::string_view text) {
  return ChecksumOf(ChecksumOf(0, NonceText(nonce)), text);
}

// `text` (an entry without its check) with its check and its line end.
std::string Sealed(std::uint64_t nonce, std::string text) {
  // Computed before anything is appended: the reader checks the text that ends just before the
  // space in front of the check field.
  const std::uint32_t check = EntryCheck(nonce, text);
  text += ' ';
  text += kCheck;
  text += '=';
  text += ChecksumText(check);
  text += '\n';
  return text;
}

void AppendField(std::string& text, std::string_view name, std::string_view value) {
  text += ' ';
  text += name;
  text += '=';
  text += value;
}

// --- Reading ---

std::optional<unsigned> HexDigit(char c) {
  // The position in the digit list is the digit's value, so 'b' gives 11. Upper-case letters are
  // not in the list and are refused.
  const std::size_t at = kHexDigits.find(c);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<unsigned>(at);
}

// Exactly `digits` lower-case hexadecimal digits.
std::optional<std::uint64_t> ReadHexNumber(std::string_view text, std::size_t digits) {
  if (text.size() != digits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const std::optional<unsigned> digit = HexDigit(c);
    if (!digit) return std::nullopt;
    // Each digit moves the earlier ones up four bits. The widths asked for are 2, 8 and 16, so
    // nothing is shifted out of the 64 bits.
    value = (value << 4) | *digit;
  }
  return value;
}

// A decimal number without sign or leading zeros (but for 0 itself) that
// fits a `Number`.
template <typename Number>
std::optional<Number> ReadDecimal(std::string_view text) {
  // "007" is refused because it would be written back as "7", which is not the same bytes.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  // from_chars would accept a minus sign for a signed type such as the round number's int, so
  // digits are checked first.
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  Number value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for the type comes back as an error here, never as a wrapped value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> ReadString(std::string_view text) {
  // Must come before the length test, which would refuse "-" for its odd length.
  if (text == kNone) return std::string();
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::optional<std::uint64_t> byte = ReadHexNumber(text.substr(i, 2), 2);
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

// The date as DateText writes it, and in no other form.
std::optional<std::string> ReadDate(std::string_view text) {
  std::string date;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsPlainDateByte(byte)) {
      date += text[i];
      continue;
    }
    // An escape needs three characters from the "%" on, so a date ending in "%4" is refused before
    // substr could hand over a short piece.
    if (byte != '%' || text.size() - i < 3) return std::nullopt;
    const std::optional<std::uint64_t> escaped = ReadHexNumber(text.substr(i + 1, 2), 2);
    // A plain byte in escaped form is refused: "%41" would be written back as "A".
    if (!escaped || IsPlainDateByte(static_cast<unsigned char>(*escaped))) return std::nullopt;
    date += static_cast<char>(*escaped);
    // Skips the two digits; the loop's own step passes the "%".
    i += 2;
  }
  return date;
}

std::optional<FileMark> ReadMark(std::string_view text) {
  std::array<std::string_view, 4> parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t colon = text.find(':');
    const bool last = i + 1 == parts.size();
    // A colon must follow each part but the last. "1:2:3" fails at its third part, and a fifth
    // part fails at the fourth, where a colon is still found.
    if ((colon == std::string_view::npos) != last) return std::nullopt;
    parts[i] = text.substr(0, colon);
    if (!last) text.remove_prefix(colon + 1);
  }
  const auto device = ReadDecimal<std::uint64_t>(parts[0]);
  const auto inode = ReadDecimal<std::uint64_t>(parts[1]);
  const auto size = ReadDecimal<std::uint64_t>(parts[2]);
  const auto checksum = ReadHexNumber(parts[3], 8);
  if (!device || !inode || !size || !checksum) return std::nullopt;
  return FileMark{*device, *inode, *size, static_cast<std::uint32_t>(*checksum)};
}

// One entry's line (without its line end) cut into its head words and the
// values of its fields, each named as `names` say in their order; nothing
// when the line has other words, other names, or fields missing, repeated
// or out of order. `text` gets the line before " check=".
template <std::size_t kHeads, std::size_t kFields>
std::optional<std::array<std::string_view, kHeads + kFields>> Words(
    std::string_view line, const std::array<std::string_view, kFields>& names,
    std::string_view& text) {
  // These are views into `line`, so they are valid only as long as the bytes behind it.
  std::array<std::string_view, kHeads + kFields> words;
  std::string_view rest = line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::size_t space = rest.find(' ');
    const bool last = i + 1 == words.size();
    // Too few words run out of spaces early, and an extra word or a trailing space leaves one at
    // the last word. Both are refused.
    if ((space == std::string_view::npos) != last) return std::nullopt;
    std::string_view word = rest.substr(0, space);
    if (!last) rest.remove_prefix(space + 1);
    if (i >= kHeads) {
      const std::string_view name = names[i - kHeads];
      // The length test keeps the index in range. The "=" test tells names with a common start
      // apart: "saved-folder=" starts with "saved" but has "-" where "=" must be.
      if (word.size() <= name.size() || !word.starts_with(name) || word[name.size()] != '=') {
        return std::nullopt;
      }
      word.remove_prefix(name.size() + 1);
    }
    words[i] = word;
  }
  // Drops the check's value, its name, and 2 for the space and the "=". With an 8-digit value that
  // is 8 + 5 + 2 = 15 characters.
  text = line.substr(0, line.size() - words.back().size() - kCheck.size() - 2);
  return words;
}

// Whether `check` (the value of the check field) is the check of `text`.
bool Checks(std::uint64_t nonce, std::string_view text, std::string_view check) {
  // A check that is not 8 lower-case digits counts as a mismatch.
  const std::optional<std::uint64_t> value = ReadHexNumber(check, 8);
  return value && *value == EntryCheck(nonce, text);
}

// The job of the first entry's line and its nonce, when the line checks.
struct Start {
  std::uint64_t nonce = 0;
  JournalJob job;
};

std::optional<Start> ReadStart(std::string_view line) {
  std::string_view text;
  const auto words = Words<2>(line, kStartFields, text);
  if (!words || (*words)[0] != kMagic || (*words)[1] != kVersion) return std::nullopt;
  // The nonce is needed before the line can be checked, so it is parsed first. Field i of
  // kStartFields is word i + 2, after the two head words, which puts the check at 13.
  const auto nonce = ReadHexNumber((*words)[2], 16);
  if (!nonce || !Checks(*nonce, text, (*words)[13])) return std::nullopt;
  auto date = ReadDate((*words)[3]);
  const std::string_view kind = (*words)[4];
  auto saved = ReadString((*words)[5]);
  auto directory = ReadString((*words)[6]);
  const auto callers = ReadMark((*words)[7]);
  auto saved_folder = ReadString((*words)[8]);
  auto saved_name = ReadString((*words)[9]);
  const auto saved_file = ReadMark((*words)[10]);
  auto fresh_name = ReadString((*words)[11]);
  const auto fresh = ReadMark((*words)[12]);
  if (!date || (kind != kKindDate && kind != kKindOnOrBefore) || !saved || !directory || !callers ||
      !saved_folder || !saved_name || !saved_file || !fresh_name || !fresh) {
    return std::nullopt;
  }
  // The job is filled by position, so this order must follow the members of JournalJob. Several
  // neighbours share a type, and a swap would still compile.
  return Start{*nonce,
               JournalJob{std::move(*date), kind == kKindOnOrBefore, std::move(*saved),
                          std::move(*directory), *callers, std::move(*saved_folder),
                          std::move(*saved_name), *saved_file, std::move(*fresh_name), *fresh}};
}

// Why the first entry, `line`, did not check (`whole`: it has its line
// end), for a message.
std::string WhyNot(std::string_view line, bool whole) {
  const std::string head = std::string(kMagic) + " ";
  if (!line.starts_with(head)) {
    // A cut-off piece such as "logsnip-jou" without its line end is taken for a torn write; the
    // same piece with a line end is some other file.
    return !whole && head.starts_with(line) ? "its first entry is not whole"
                                            : "it does not start as a journal of logsnip";
  }
  if (!whole) return "its first entry is not whole";
  // The space after the version keeps a version such as "12" from passing as "1".
  if (!line.substr(head.size()).starts_with(std::string(kVersion) + " ")) {
    return "it is a journal of another version";
  }
  return "its first entry does not check";
}

// A round entry's line read, when it checks against `nonce` and has the
// number `number`.
std::optional<JournalRound> ReadRound(std::string_view line, std::uint64_t nonce, int number) {
  std::string_view text;
  const auto words = Words<2>(line, kRoundFields, text);
  if (!words || (*words)[0] != kRound || !Checks(nonce, text, (*words)[7])) return std::nullopt;
  const auto read_number = ReadDecimal<int>((*words)[1]);
  const auto next = ReadMark((*words)[2]);
  auto next_name = ReadString((*words)[3]);
  const auto live = ReadMark((*words)[4]);
  const std::string_view stale_text = (*words)[5];
  // An absent mark and a malformed one both give nothing here, so the test below looks at the text
  // again to accept only "-" as absent.
  const auto stale = stale_text == kNone ? std::optional<FileMark>() : ReadMark(stale_text);
  auto stale_name = ReadString((*words)[6]);
  // An unreadable number is an empty optional, which is unequal to any int, so this comparison
  // refuses it as well as a wrong number.
  if (read_number != number || !next || !next_name || !live || (stale_text != kNone && !stale) ||
      !stale_name) {
    return std::nullopt;
  }
  return JournalRound{number, *next, std::move(*next_name), *live, stale, std::move(*stale_name)};
}

}  // namespace

std::string EncodeJournalStart(std::uint64_t nonce, const JournalJob& job) {
  std::string text(kMagic);
  text += ' ';
  text += kVersion;
  AppendField(text, kStartFields[0], NonceText(nonce));
  AppendField(text, kStartFields[1], DateText(job.date));
  AppendField(text, kStartFields[2], job.on_or_before ? kKindOnOrBefore : kKindDate);
  AppendField(text, kStartFields[3], StringText(job.saved));
  AppendField(text, kStartFields[4], StringText(job.directory));
  AppendField(text, kStartFields[5], MarkText(job.callers));
  AppendField(text, kStartFields[6], StringText(job.saved_folder));
  AppendField(text, kStartFields[7], StringText(job.saved_name));
  AppendField(text, kStartFields[8], MarkText(job.saved_file));
  AppendField(text, kStartFields[9], StringText(job.fresh_name));
  AppendField(text, kStartFields[10], MarkText(job.fresh));
  return Sealed(nonce, std::move(text));
}

std::string EncodeJournalRound(std::uint64_t nonce, const JournalRound& round) {
  std::string text(kRound);
  text += ' ';
  text += std::to_string(round.number);
  AppendField(text, kRoundFields[0], MarkText(round.next));
  AppendField(text, kRoundFields[1], StringText(round.next_name));
  AppendField(text, kRoundFields[2], MarkText(round.live));
  // Both branches make a temporary string, which lives until AppendField has copied it.
  AppendField(text, kRoundFields[3], round.stale ? MarkText(*round.stale) : std::string(kNone));
  AppendField(text, kRoundFields[4], StringText(round.stale_name));
  return Sealed(nonce, std::move(text));
}

JournalReading ReadJournal(std::span<const std::uint8_t> bytes) {
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  JournalReading reading;
  if (all.empty()) {
    reading.why = "it is empty";
    return reading;
  }
  std::size_t end = all.find('\n');
  const std::string_view first = all.substr(0, end);
  std::optional<Start> start;
  // Without a line end the entry is not tried at all, even if its text is complete, since the
  // write may have stopped short.
  if (end != std::string_view::npos) start = ReadStart(first);
  if (!start) {
    reading.why = WhyNot(first, end != std::string_view::npos);
    return reading;
  }
  reading.verdict = JournalReading::Verdict::kChecks;
  reading.journal.nonce = start->nonce;
  reading.journal.job = std::move(start->job);
  // Moves only past accepted entries. With a first entry of 400 bytes, a good round of 200 and a
  // torn 50, it ends at 600.
  std::size_t length = end + 1;
  while (true) {
    end = all.find('\n', length);
    if (end == std::string_view::npos) break;
    // Derived from the rounds taken so far, so a repeated or skipped number ends the reading
    // there, as a failed check does.
    const int number = static_cast<int>(reading.journal.rounds.size()) + 1;
    std::optional<JournalRound> round =
        ReadRound(all.substr(length, end - length), reading.journal.nonce, number);
    if (!round) break;
    reading.journal.rounds.push_back(std::move(*round));
    length = end + 1;
  }
  reading.length = length;
  return reading;
}

}  // namespace logsnip
