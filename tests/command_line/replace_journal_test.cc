// SPDX-License-Identifier: MIT
// The replace's journal as bytes: what is written reads back the same; a
// torn or zero-filled last entry, a round of another journal or out of
// order ends the journal there; a first entry that is changed in any byte,
// or in its form, does not check.
#include "command_line/replace_journal.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/checksum.h"

namespace logsnip {
namespace {

using Verdict = JournalReading::Verdict;

// The leading zero and the letters matter to cases below: one drops the zero, which leaves the
// same number with a digit too few, and one puts the letters in upper case.
constexpr std::uint64_t kNonce = 0x0123456789abcdef;

// The length comes from the view and not from a terminator, so NUL bytes and zero-filled tails
// reach the reader whole.
JournalReading Read(std::string_view bytes) {
  return ReadJournal({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Members not set here keep their defaults, and the tests of the form rely on that: they look for
// "kind=date" and "directory=-" in the text of this job.
JournalJob SampleJob() {
  JournalJob job;
  job.date = "12-20-87";
  job.saved = "CALL1220.LOG";
  // A mark is written as its four parts joined by colons, the first three in decimal and the
  // checksum last as eight hex digits: this one reads 2049:131:3200:1a2b3c4d.
  job.callers = {2049, 131, 3200, 0x1a2b3c4d};
  job.saved_name = "CALL1220.LOG";
  job.saved_file = {2049, 140, 1280, 0xdeadbeef};
  return job;
}

// Round `number` of a job whose files the rounds take in turn: round 1
// has no stale file.
JournalRound SampleRound(int number) {
  // Widened before the sums, because a mark's 64-bit parts are filled in braces, which do not
  // accept an int variable.
  const auto n = static_cast<std::uint64_t>(number);
  JournalRound round;
  round.number = number;
  // The second part of the marks links the rounds: round 1 has next 201 and live 200, and round 2
  // has next 202, live 201 and stale 200. Sizes and checksums do not carry over in the same way
  // (next of round 1 has size 1984, live of round 2 has 3328), and the reader is expected to take
  // such rounds all the same.
  round.next = {2049, 200 + n, 1920 + (64 * n), static_cast<std::uint32_t>(0x1000 * n)};
  round.next_name = ".logsnip-77-next-" + std::to_string(number);
  round.live = {2049, 199 + n, 3200 + (64 * n), static_cast<std::uint32_t>(0x2000 * n)};
  if (number > 1) {
    round.stale = FileMark{2049, 198 + n, 3200, 0x3000};
    round.stale_name = ".logsnip-77-old-" + std::to_string(number - 1);
  }
  return round;
}

// Rounds are numbered from 1 without a gap, the only order the reader takes; 0 gives a journal of
// its first entry alone.
Journal SampleJournal(int rounds) {
  Journal journal{kNonce, SampleJob(), {}};
  for (int number = 1; number <= rounds; ++number) journal.rounds.push_back(SampleRound(number));
  return journal;
}

// Each round is encoded with the journal's nonce although its text does not show it: the nonce
// goes into the round's check and so ties the round to this journal.
std::string Encoded(const Journal& journal) {
  std::string bytes = EncodeJournalStart(journal.nonce, journal.job);
  for (const JournalRound& round : journal.rounds) {
    bytes += EncodeJournalRound(journal.nonce, round);
  }
  return bytes;
}

// `text` (an entry without " check=" and what follows) with the check
// computed as the journal defines it, written here afresh.
std::string Sealed(std::uint64_t nonce, const std::string& text) {
  // Sixteen digits and the terminator; the padding with zeros is part of the checked bytes.
  char nonce_text[17];
  std::snprintf(nonce_text, sizeof nonce_text, "%016llx", static_cast<unsigned long long>(nonce));
  // The nonce stands before the text for the checksum only and is not in the returned entry. Two
  // rounds of equal text under different nonces therefore differ in nothing but their check.
  const std::string checked = nonce_text + text;
  const std::uint32_t check =
      ExtendChecksum(0, {reinterpret_cast<const std::uint8_t*>(checked.data()), checked.size()});
  char check_text[9];
  std::snprintf(check_text, sizeof check_text, "%08x", check);
  return text + " check=" + check_text + "\n";
}

// An entry without its check and line end.
std::string Unsealed(const std::string& entry) {
  // Searches from the end and drops the check with its line end, so a test can change the text and
  // either seal it again or leave the check wrong.
  return entry.substr(0, entry.rfind(" check="));
}

// The length is that of the entries taken, not of the input: with a torn tail it stops at the end
// of the last entry that checks. A failed verdict ends only this helper, and the calling test goes
// on.
void ExpectChecksWith(const JournalReading& reading, const Journal& journal, std::size_t length) {
  ASSERT_EQ(reading.verdict, Verdict::kChecks) << reading.why;
  EXPECT_EQ(reading.journal, journal);
  EXPECT_EQ(reading.length, length);
}

// Compares whole entries literally, so a change in field order, spelling or padding fails here.
// Strings appear as two lower-case hex digits a byte ("A:" becomes 413a), an empty one as a single
// "-", and the date as plain text.
TEST(ReplaceJournalTest, EntriesAreLinesThatAnAdministratorCanRead) {
  JournalJob job = SampleJob();
  job.on_or_before = true;
  job.saved = "A:CALL.LOG";
  job.directory = "/var/bbs";
  job.saved_folder = "/mnt/a";
  job.saved_name = "CALL.LOG";
  EXPECT_EQ(EncodeJournalStart(kNonce, job),
            Sealed(kNonce,
                   "logsnip-journal 1 nonce=0123456789abcdef date=12-20-87 kind=on-or-before "
                   "saved=413a43414c4c2e4c4f47 directory=2f7661722f626273 "
                   "callers=2049:131:3200:1a2b3c4d saved-folder=2f6d6e742f61 "
                   "saved-name=43414c4c2e4c4f47 saved-file=2049:140:1280:deadbeef "
                   "fresh-name=- fresh=0:0:0:00000000"));
  // The other kind, and the empty strings that must each still leave a field behind.
  job.on_or_before = false;
  job.directory.clear();
  job.saved_folder.clear();
  EXPECT_TRUE(EncodeJournalStart(kNonce, job)
                  .find(" kind=date saved=413a43414c4c2e4c4f47 "
                        "directory=- callers=") != std::string::npos);
  EXPECT_TRUE(EncodeJournalStart(kNonce, job).find(" saved-folder=- ") != std::string::npos);

  // The first round covers a missing stale file and the edges of a mark: a size of 0 stays "0",
  // while a checksum of 4 is padded to 00000004.
  JournalRound round;
  round.number = 1;
  round.next = {1, 2, 3, 4};
  round.next_name = "nx";
  round.live = {5, 6, 0, 0xffffffff};
  EXPECT_EQ(EncodeJournalRound(kNonce, round),
            Sealed(kNonce,
                   "round 1 next=1:2:3:00000004 next-name=6e78 live=5:6:0:ffffffff stale=- "
                   "stale-name=-"));
  // A number of two digits and a stale file present: its checksum 10 is written as 0000000a, its
  // size 9 in decimal.
  round.number = 12;
  round.stale = FileMark{7, 8, 9, 10};
  round.stale_name = "o";
  EXPECT_EQ(EncodeJournalRound(kNonce, round),
            Sealed(kNonce,
                   "round 12 next=1:2:3:00000004 next-name=6e78 live=5:6:0:ffffffff "
                   "stale=7:8:9:0000000a stale-name=6f"));
}

TEST(ReplaceJournalTest, AStartAndItsRoundsReadBackAsWritten) {
  for (int rounds = 0; rounds <= 4; ++rounds) {
    SCOPED_TRACE(rounds);
    const Journal journal = SampleJournal(rounds);
    const std::string bytes = Encoded(journal);
    ExpectChecksWith(Read(bytes), journal, bytes.size());
  }
}

TEST(ReplaceJournalTest, AnyBytesInTheStringsAndAnyNumbersReadBackAsWritten) {
  // 18446744073709551615; one more is the device that a case further down expects to be refused.
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  // The length is given because the text holds a NUL: without it the string would end after three
  // bytes.
  const std::string hostile = std::string("a\nb\0c\xff d=e-%\r\t", 14);
  std::string every_byte;
  // The counter is an int, since one of eight bits could never reach 256 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  struct Case {
    std::string name;
    std::uint64_t nonce;
    std::string text;
    std::string date;
    FileMark mark;
  };
  // Some texts look like the encoding itself. A string "-" must not come back as the empty string,
  // and the date "%41-20-87" must keep its percent sign and not come back as "A-20-87".
  const std::vector<Case> cases = {
      {"newline, NUL, 0xFF, blanks and signs", kNonce, hostile, "12-20-87", {}},
      {"a line end alone", 1, "\n", "\n", {1, 1, 1, 1}},
      {"a name of one NUL", 0, std::string(1, '\0'), std::string(1, '\0'), {0, 0, 0, 0}},
      {"every byte", kMost, every_byte, "12-20-8%", {kMost, kMost, kMost, 0xffffffff}},
      {"a date with a percent escape's look", 42, "%41", "%41-20-87", {10, 100, 1000, 10000}},
      {"a date of letters and blanks", 42, "-", "ab-CD-z ", {}},
      {"empty strings", 7, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal journal{c.nonce, {}, {}};
    journal.job = {c.date, true, c.text, c.text, c.mark, c.text, c.text, c.mark, c.text, c.mark};
    // Round 1 has no stale mark but may have a stale name: the reader takes the two fields
    // independently of each other.
    journal.rounds = {JournalRound{1, c.mark, c.text, c.mark, std::nullopt, c.text},
                      JournalRound{2, c.mark, c.text, c.mark, c.mark, c.text}};
    const std::string bytes = Encoded(journal);
    ExpectChecksWith(Read(bytes), journal, bytes.size());
    // One entry a line, whatever the strings hold.
    std::size_t lines = 0;
    for (const char ch : bytes) lines += ch == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 3U);
  }
}

TEST(ReplaceJournalTest, ATearAnywhereInTheLastRoundLeavesTheRoundsBeforeIt) {
  for (int rounds = 1; rounds <= 3; ++rounds) {
    const Journal journal = SampleJournal(rounds);
    const std::string bytes = Encoded(journal);
    Journal before = journal;
    before.rounds.pop_back();
    const std::size_t whole_before = Encoded(before).size();
    // The cuts run from the last round missing altogether to only its line end missing. Even then
    // the round does not count, though its text and check are all there: an entry is whole only
    // with its newline.
    for (std::size_t cut = whole_before; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << rounds << " rounds, cut at " << cut);
      ExpectChecksWith(Read(std::string_view(bytes).substr(0, cut)), before, whole_before);
    }
  }
}

TEST(ReplaceJournalTest, AZeroFilledTailLeavesTheEntriesBeforeIt) {
  const Journal journal = SampleJournal(3);
  const std::string bytes = Encoded(journal);
  Journal before = journal;
  before.rounds.pop_back();
  const std::size_t whole_before = Encoded(before).size();
  // The last entry zero-filled from any byte on, as a crash may leave a
  // write whose size reached the disk before its bytes, and zeros after
  // the whole journal.
  for (std::size_t from = whole_before; from < bytes.size(); ++from) {
    SCOPED_TRACE(from);
    std::string torn = bytes;
    // From the first byte of the last round, which wipes it all, to its newline alone, which
    // leaves text and check followed by a NUL.
    for (std::size_t i = from; i < torn.size(); ++i) torn[i] = '\0';
    ExpectChecksWith(Read(torn), before, whole_before);
    // The newline after the zeros gives the torn entry a line end again, so it must be refused for
    // its content and not merely for being unfinished.
    ExpectChecksWith(Read(torn + std::string(100, '\0') + "\n"), before, whole_before);
  }
  // Here the last round is whole, so all three rounds count and the length stops before the zeros.
  for (const std::size_t zeros : {std::size_t{1}, std::size_t{64}, std::size_t{4096}}) {
    SCOPED_TRACE(zeros);
    ExpectChecksWith(Read(bytes + std::string(zeros, '\0')), journal, bytes.size());
  }
}

TEST(ReplaceJournalTest, AChangedByteAnywhereInTheFirstEntryDoesNotCheck) {
  // Two good rounds follow the first entry, and they must not rescue a journal whose start is
  // wrong.
  const std::string bytes = Encoded(SampleJournal(2));
  const std::size_t first = EncodeJournalStart(kNonce, SampleJob()).size();
  for (std::size_t at = 0; at < first; ++at) {
    // The lowest bit, the bit between upper and lower case, and the bit that leaves ASCII. The
    // loop reaches the line end too: 0x20 turns it into "*", and the first entry then runs on into
    // round 1.
    for (const int change : {0x01, 0x20, 0x80}) {
      SCOPED_TRACE(testing::Message() << "byte " << at << " ^ " << change);
      std::string changed = bytes;
      changed[at] = static_cast<char>(static_cast<unsigned char>(changed[at]) ^ change);
      const JournalReading reading = Read(changed);
      EXPECT_EQ(reading.verdict, Verdict::kDoesNotCheck);
      EXPECT_FALSE(reading.why.empty());
    }
  }
}

TEST(ReplaceJournalTest, AFirstEntryOfAnyOtherFormDoesNotCheckEvenWithItsCheckRight) {
  // Each case changes the first entry's text and seals it again, so that
  // only its form is wrong.
  const std::string text = Unsealed(EncodeJournalStart(kNonce, SampleJob()));
  struct Case {
    std::string name;
    std::string from;
    std::string to;
  };
  // Several cases keep the value and change only its spelling: 01 for 1, +3200 for 3200, %2d for a
  // hyphen. They must be refused as well, so each value has one accepted form.
  const std::vector<Case> cases = {
      {"another magic text", "logsnip-journal ", "logsnip-journey "},
      {"another version", "logsnip-journal 1 ", "logsnip-journal 2 "},
      {"a version with a leading zero", "logsnip-journal 1 ", "logsnip-journal 01 "},
      {"a field missing", " kind=date", ""},
      {"a field repeated", " kind=date", " kind=date kind=date"},
      {"fields out of order", "date=12-20-87 kind=date", "kind=date date=12-20-87"},
      {"an unknown field", " kind=date", " kind=date colour=red"},
      {"an unknown kind", "kind=date", "kind=after"},
      {"a short nonce", "nonce=0123456789abcdef", "nonce=123456789abcdef"},
      {"an upper-case nonce", "nonce=0123456789abcdef", "nonce=0123456789ABCDEF"},
      {"a date byte escaped that needs none", "date=12-20-87", "date=12%2d20-87"},
      {"an upper-case escape", "date=12-20-87", "date=12-20-8%0A"},
      {"a cut escape", "date=12-20-87", "date=12-20-87%0"},
      {"a string of odd length", "saved=43", "saved=4"},
      {"a string in upper case", "saved=43414c4c", "saved=43414C4C"},
      {"an empty string as nothing", "directory=-", "directory="},
      {"a string with junk", "directory=-", "directory=2g"},
      {"a size with a leading zero", ":3200:", ":03200:"},
      {"a size with a sign", ":3200:", ":+3200:"},
      {"a device past 64 bits", "callers=2049:", "callers=18446744073709551616:"},
      {"a mark with a part missing", "callers=2049:131:3200:", "callers=2049:3200:"},
      {"a mark with a part too many", "callers=2049:131:", "callers=2049:1:131:"},
      {"a mark of none", "callers=2049:131:3200:1a2b3c4d", "callers=-"},
      {"a short checksum", ":1a2b3c4d", ":a2b3c4d"},
      {"two blanks", " kind=date", "  kind=date"},
      {"a tab for a blank", " kind=date", "\tkind=date"},
      {"a trailing blank", "deadbeef", "deadbeef "},
      {"a carriage return", "deadbeef", "deadbeef\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = text;
    const std::size_t at = changed.find(c.from);
    // Keeps a case from passing idly when the form changes and its text is no longer found.
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, c.from.size(), c.to);
    const JournalReading reading = Read(Sealed(kNonce, changed));
    EXPECT_EQ(reading.verdict, Verdict::kDoesNotCheck);
  }
  // The same sealing of the text unchanged checks.
  EXPECT_EQ(Read(Sealed(kNonce, text)).verdict, Verdict::kChecks);
}

TEST(ReplaceJournalTest, ARoundThatDoesNotFollowEndsTheJournalThere) {
  const Journal journal = SampleJournal(1);
  const std::string start_and_one = Encoded(journal);
  const std::string round_two = EncodeJournalRound(kNonce, SampleRound(2));
  const std::string round_three = EncodeJournalRound(kNonce, SampleRound(3));
  std::string changed_two = round_two;
  // Turns the device 2049 into 3049: the form stays right, and only the check can tell.
  changed_two[changed_two.find("next=") + 5] = '3';
  std::string another_form = Unsealed(round_two);
  // Replacing no characters inserts a second next-name before the first. The entry is sealed again
  // below, so only its form is wrong.
  another_form.replace(another_form.find(" next-name="), 0, " next-name=6e78");
  struct Case {
    std::string name;
    std::string entry;
  };
  const std::vector<Case> cases = {
      {"a round of another journal", EncodeJournalRound(kNonce ^ 1, SampleRound(2))},
      {"a round numbered past the next", round_three},
      {"a round repeated", EncodeJournalRound(kNonce, SampleRound(1))},
      {"a round numbered 0", EncodeJournalRound(kNonce, JournalRound{})},
      {"a round with a changed byte", changed_two},
      {"a round of another form", Sealed(kNonce, another_form)},
      {"a second first entry", EncodeJournalStart(kNonce, SampleJob())},
      {"an empty line", "\n"},
  };
  // Round 2 after the bad entry would fit right behind round 1; a reader that skipped bad lines
  // would take it and fail here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What follows the round that does not follow is not taken either.
    ExpectChecksWith(Read(start_and_one + c.entry + round_two + round_three), journal,
                     start_and_one.size());
  }
  // A journal of rounds only from the first round on: round 2 first.
  const std::string start = EncodeJournalStart(kNonce, SampleJob());
  ExpectChecksWith(Read(start + round_two), SampleJournal(0), start.size());
}

TEST(ReplaceJournalTest, BytesWithoutAWholeFirstEntryDoNotCheckAndSayWhy) {
  const std::string start = EncodeJournalStart(kNonce, SampleJob());
  std::string other_version = Unsealed(start);
  // The magic text and its blank take 16 bytes, so this is the version digit.
  other_version[16] = '2';
  struct Case {
    std::string name;
    std::string bytes;
    std::string why;
  };
  // The line end decides between the reasons: "logsnip-jo" may be the start of a journal cut
  // short, but with a newline after it the line is complete and is no journal's. The other version
  // is sealed with a right check, so the version alone is the reason given.
  const std::vector<Case> cases = {
      {"nothing", "", "it is empty"},
      {"another file", "callers\n", "it does not start as a journal of logsnip"},
      {"zeros", std::string(512, '\0'), "it does not start as a journal of logsnip"},
      {"a tear in the magic text", "logsnip-jo", "its first entry is not whole"},
      {"the magic text cut short on its line", "logsnip-jo\n",
       "it does not start as a journal of logsnip"},
      {"the magic text alone on its line", "logsnip-journal\n",
       "it does not start as a journal of logsnip"},
      {"a tear in the first entry", start.substr(0, start.size() - 1),
       "its first entry is not whole"},
      {"another version", Sealed(kNonce, other_version), "it is a journal of another version"},
      {"a changed check", Unsealed(start) + " check=00000000\n", "its first entry does not check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalReading reading = Read(c.bytes);
    EXPECT_EQ(reading.verdict, Verdict::kDoesNotCheck);
    EXPECT_EQ(reading.why, c.why);
  }
}

}  // namespace
}  // namespace logsnip
