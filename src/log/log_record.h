// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_LOG_RECORD_H_
#define LOGSNIP_LOG_LOG_RECORD_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace logsnip {

inline constexpr int kRecordLength = 64;

// One 64-byte record of a CALLERS file: any byte values, no terminator.
using LogRecord = std::array<std::uint8_t, kRecordLength>;

// All 64 bytes are spaces, or all 64 are zero bytes.
bool IsFillerRecord(const LogRecord& record);
// Holds "on at" somewhere (exact bytes, letter case counts).
bool IsOnAtRecord(const LogRecord& record);
// Holds "0  0  0" somewhere.
bool IsTripleZeroRecord(const LogRecord& record);
// 1-based position of the first "on at", 0 when there is none.
int OnAtPosition(const LogRecord& record);
// The up to 8 bytes that start six positions after the first "on at"
// (positions 6 to 13 without one), cut short by the end of the record.
std::string_view RecordDate(const LogRecord& record);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_LOG_RECORD_H_
