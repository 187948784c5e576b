// Feeds any bytes to the numeric value and the date check: every text is
// read to the end, the only failure is Overflow, and a value is a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "errors/error_number.h"
#include "log/date_check.h"
#include "log/numeric_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    if (std::isnan(logsnip::NumericValue(text))) std::abort();
  } catch (const logsnip::ProgramError& error) {
    if (error.number() != logsnip::ErrorNumber::kOverflow) std::abort();
  }
  // The check reads two characters at a time, which never overflow, so it
  // never raises.
  static_cast<void>(logsnip::IsValidFinalDate(text));
  return 0;
}
