// SPDX-License-Identifier: MIT
#include "log/letter_case.h"

namespace logsnip {

// Sorts the candidates into exact and other matches and joins the two lists. Looking up "Log"
// among "log", "LOG" and "Log" gives "Log", "LOG", "log".
std::vector<std::string> CaseMatches(std::span<const std::string> names, std::string_view name) {
  std::vector<std::string> exact;
  std::vector<std::string> others;
  for (const std::string& candidate : names) {
    if (candidate == name) {
      exact.push_back(candidate);
    } else if (EqualIgnoringCase(candidate, name)) {
      others.push_back(candidate);
    }
  }
  std::sort(others.begin(), others.end());
  exact.insert(exact.end(), others.begin(), others.end());
  return exact;
}

}  // namespace logsnip
