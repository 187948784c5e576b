// SPDX-License-Identifier: MIT
// Feeds any bytes to the reading of the replace's journal and checks:
// - it says why when they do not check, and gives nothing else;
// - when they check, what it read is written again as exactly the bytes it
//   took (the first `length`), so that nothing it takes has two forms;
// - those bytes alone, or followed by anything that does not start a
//   round, read as the same journal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "command_line/replace_journal.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

logsnip::JournalReading Read(std::string_view bytes) {
  return logsnip::ReadJournal(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Verdict = logsnip::JournalReading::Verdict;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const logsnip::JournalReading reading = Read(bytes);
  if (reading.verdict == Verdict::kDoesNotCheck) {
    Check(!reading.why.empty());
    Check(reading.length == 0);
    Check(reading.journal == logsnip::Journal{});
    return 0;
  }
  Check(reading.verdict == Verdict::kChecks);
  Check(reading.why.empty());
  Check(reading.length > 0 && reading.length <= size);
  const logsnip::Journal& journal = reading.journal;
  std::string written = logsnip::EncodeJournalStart(journal.nonce, journal.job);
  for (const logsnip::JournalRound& round : journal.rounds) {
    written += logsnip::EncodeJournalRound(journal.nonce, round);
  }
  Check(written == bytes.substr(0, reading.length));

  const logsnip::JournalReading taken = Read(written);
  Check(taken.verdict == Verdict::kChecks && taken.journal == journal &&
        taken.length == reading.length);
  // A torn round after them ends the journal where it ended.
  const logsnip::JournalReading torn = Read(written + "round 1\n");
  Check(torn.verdict == Verdict::kChecks && torn.journal == journal &&
        torn.length == reading.length);
  return 0;
}
