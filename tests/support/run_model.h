// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_TESTS_SUPPORT_RUN_MODEL_H_
#define LOGSNIP_TESTS_SUPPORT_RUN_MODEL_H_

// The whole-run oracle: a model of one run over a CALLERS log, written from
// the rules of the search and the split rather than from the program's
// code: which record is the cut record, which records each copy keeps, what
// the output files hold, and which records each step reads, in order.
// Tests, fuzz targets and benchmarks compare the program with it. Nothing
// here fails.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/callers_log.h"

namespace logsnip::testing {

// One record read that a step of the run makes.
struct RecordRead {
  int line;    // 230 (search), 360 and 430 (copies), 800 (look-ahead)
  int record;  // the record number read, from 1; past the end reads zeros
};

class RunModel {
 public:
  explicit RunModel(Bytes callers) : callers_(std::move(callers)) {}

  const Bytes& callers() const { return callers_; }
  // Records in the log: the length divided by 64, rounded up.
  int RecordCount() const;
  // Record `number` (from 1), its missing bytes zero; 64 zeros past the end.
  std::string RecordAt(int number) const;

  // The 0 to 8 characters that start six after the first "on at" of
  // `record`, or at its sixth character when there is none.
  static std::string DateOf(const std::string& record);
  // The highest record whose date matches `final_date` (compared on the
  // last two and the first five characters), 0 when none does.
  int CutRecord(std::string_view final_date) const;
  // Whether the split writes record `number`: not a filler record, and a
  // triple-zero record only when the next record is an on-at record.
  bool Keeps(int number) const;
  // The records from `first` to `last` that the split keeps, in order, and
  // how many they are.
  std::vector<std::string> KeptRecords(int first, int last) const;
  int KeptCount(int first, int last) const;
  // The output file of the records from `first` to `last` that the split
  // keeps: whole 128-byte blocks, an odd count closed by a zero record.
  Bytes Output(int first, int last) const;
  // The two output files of a split at `cut`, as whole 128-byte blocks.
  Bytes SavedFile(int cut) const;
  Bytes NewCallersFile(int cut) const;
  // Every record read of a run cut at `cut`, in order: the search from the
  // last record down to the cut, then both copies with their look-aheads.
  std::vector<RecordRead> RecordReads(int cut) const;

 private:
  Bytes callers_;
};

// The first `records` 64-byte records of an output file's bytes, padded
// with a zero record to a whole block: what the file holds after that many
// writes.
Bytes FirstRecordsOf(const Bytes& output, std::size_t records);
// Whether `actual` is what an output file holds after some of the writes
// that give `full`: its first records, whole, closed to a block by zeros.
bool IsWrittenPrefix(const Bytes& actual, const Bytes& full);

}  // namespace logsnip::testing

#endif  // LOGSNIP_TESTS_SUPPORT_RUN_MODEL_H_
