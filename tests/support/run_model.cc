// SPDX-License-Identifier: MIT
#include "support/run_model.h"

#include <algorithm>

namespace logsnip::testing {
namespace {

// Predicts from the bytes of a log what a split run reads and writes. CutRecord finds the cut by
// comparing keys of dates, Output applies Keeps to a range of records, and RecordReads lists the
// reads in order, with RecordAt supplying the records. Two free functions deal with output files
// that are only partly written.
bool Holds(const std::string& record, std::string_view text) {
  return record.find(text) != std::string::npos;
}

// A record that mixes blanks and zero bytes is not filler.
bool IsFiller(const std::string& record) {
  return std::all_of(record.begin(), record.end(), [](char c) { return c == ' '; }) ||
         std::all_of(record.begin(), record.end(), [](char c) { return c == '\0'; });
}

// The characters between the two parts do not count: 01/15/91 and 01/15/1991 both give 9101/15.
std::string KeyOf(std::string_view text) {
  std::string_view last_two = text.substr(text.size() < 2 ? 0 : text.size() - 2);
  return std::string(last_two) + std::string(text.substr(0, 5));
}

}  // namespace

std::string RunModel::DateOf(const std::string& record) {
  std::size_t on_at = record.find("on at");
  std::size_t start = on_at == std::string::npos ? 5 : on_at + 6;  // 0-based
  // A match at offset 59 gives 65, past the end of a 64-byte record, where substr would throw.
  if (start >= record.size()) return "";
  return record.substr(start, 8);
}

int RunModel::RecordCount() const {
  // 130 bytes make 3 records: (130 + 63) / 64.
  return static_cast<int>((callers_.size() + kRecordBytes - 1) / kRecordBytes);
}

std::string RunModel::RecordAt(int number) const {
  std::string record(kRecordBytes, '\0');
  std::size_t start = static_cast<std::size_t>(number - 1) * kRecordBytes;
  for (std::size_t i = 0; i < kRecordBytes && start + i < callers_.size(); ++i) {
    record[i] = static_cast<char>(callers_[start + i]);
  }
  return record;
}

int RunModel::CutRecord(std::string_view final_date) const {
  for (int number = RecordCount(); number >= 1; --number) {
    if (KeyOf(DateOf(RecordAt(number))) == KeyOf(final_date)) return number;
  }
  return 0;
}

bool RunModel::Keeps(int number) const {
  const std::string record = RecordAt(number);
  if (IsFiller(record)) return false;
  if (!Holds(record, "0  0  0")) return true;
  // Past the last record RecordAt gives zeros, so a triple-zero record at the very end is dropped.
  return Holds(RecordAt(number + 1), "on at");
}

std::vector<std::string> RunModel::KeptRecords(int first, int last) const {
  std::vector<std::string> kept;
  for (int number = first; number <= last; ++number) {
    if (Keeps(number)) kept.push_back(RecordAt(number));
  }
  return kept;
}

int RunModel::KeptCount(int first, int last) const {
  int kept = 0;
  for (int number = first; number <= last; ++number) kept += Keeps(number) ? 1 : 0;
  return kept;
}

Bytes RunModel::Output(int first, int last) const {
  return OutputFile(KeptRecords(first, last));
}

Bytes RunModel::SavedFile(int cut) const {
  return Output(1, cut);
}

Bytes RunModel::NewCallersFile(int cut) const {
  return Output(cut + 1, RecordCount());
}

std::vector<RecordRead> RunModel::RecordReads(int cut) const {
  std::vector<RecordRead> reads;
  const int count = RecordCount();
  // With 5 records and cut 3 this lists 5, 4, 3; with cut 0 it goes down to 1 and no copy follows.
  for (int number = count; number >= std::max(cut, 1); --number) reads.push_back({230, number});
  if (cut == 0) return reads;
  // Repeats the tests of Keeps, because the look-ahead reads they cause must be listed too; a rule
  // changed there must change here.
  auto copy = [&](int first, int last, int line) {
    for (int number = first; number <= last; ++number) {
      reads.push_back({line, number});
      const std::string record = RecordAt(number);
      if (IsFiller(record) || !Holds(record, "0  0  0")) continue;
      reads.push_back({800, number + 1});
      // A kept triple-zero record is read again after the look-ahead has read its successor.
      if (Holds(RecordAt(number + 1), "on at")) reads.push_back({800, number});
    }
  };
  copy(1, cut, 360);
  copy(cut + 1, count, 430);
  return reads;
}

Bytes FirstRecordsOf(const Bytes& output, std::size_t records) {
  Bytes first(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                   output.size(), records * kRecordBytes)));
  if (records % 2 == 1) first.resize(first.size() + kRecordBytes, 0);
  return first;
}

bool IsWrittenPrefix(const Bytes& actual, const Bytes& full) {
  if (actual.size() % (2 * kRecordBytes) != 0 || actual.size() > full.size()) return false;
  const std::size_t whole = actual.size() / kRecordBytes;
  // The last record may be real or zero padding, so 4 records match either the first 4 of the full
  // file or its first 3 and a zero record. The test for 0 keeps the unsigned subtraction from
  // wrapping.
  for (std::size_t records : {whole, whole == 0 ? 0 : whole - 1}) {
    Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(records * kRecordBytes));
    prefix.resize(actual.size(), 0);
    if (prefix == actual) return true;
  }
  return false;
}

}  // namespace logsnip::testing
