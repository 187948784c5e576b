// SPDX-License-Identifier: MIT
#include "interactive/search_steps.h"

#include <array>
#include <cstddef>

#include "errors/line.h"
#include "errors/program_error.h"
#include "log/date_match.h"

namespace logsnip {
namespace {

// The lines of the date check's tests, in the order of DateRules.
constexpr std::array<Line, 5> kDateRuleLines = {Line::k540, Line::k550, Line::k560, Line::k570,
                                                Line::k580};

// A search's records as steps: the read and its number at line 230, the
// key poll at 240.
class SearchSteps final : public SearchObserver {
 public:
  SearchSteps(SplitProgress& progress, StepRunner& steps) : progress_(progress), steps_(steps) {}

  SearchStep AtRecord(std::int64_t number, const SystemFailure& failure) override {
    steps_.Run(Line::k230, [&] {
      RaiseIfFailed(failure);
      progress_.SearchRead(number);
    });
    bool abandoned = false;
    steps_.Run(Line::k240, [&] { abandoned = progress_.StopRequested(); });
    return abandoned ? SearchStep::kStop : SearchStep::kGoOn;
  }

 private:
  SplitProgress& progress_;
  StepRunner& steps_;
};

}  // namespace

std::optional<FinalDate> CheckTypedDate(StepRunner& steps, std::string_view typed) {
  const std::span<const DateRule> rules = DateRules();
  static_assert(kDateRuleLines.size() == 5);
  for (std::size_t i = 0; i < rules.size() && i < kDateRuleLines.size(); ++i) {
    bool passed = false;
    steps.Run(kDateRuleLines[i], [&] {
      const RuleVerdict verdict = rules[i](typed);
      RaiseIfFailed(verdict.failure);
      passed = verdict.passed;
    });
    if (!passed) return std::nullopt;
  }
  // Every test passed: the same check at once gives the final date.
  return CheckFinalDate(typed);
}

bool TestRecordDate(StepRunner& steps, const LogRecord& record, const FinalDate& final_date) {
  std::string_view record_date;
  steps.Run(Line::k700, [&] { record_date = RecordDate(record); });
  bool found = false;
  steps.Run(Line::k710, [&] { found = DateHasFinalDate(record_date, final_date); });
  return found;  // line 720: no match
}

SearchResult FindCutRecord(SplitProgress& progress, StepRunner& steps, RecordFile& callers,
                           int record_count, const CutTest& is_cut) {
  steps.Run(Line::k210, [&] { progress.SearchStarted(); });
  // Line 220: the index runs from the last record down to 1; line 250 is
  // the test, a match going on to the split.
  RecordFileSource source(callers);
  SearchSteps observer(progress, steps);
  const CutSearch search = SearchForCut(source, record_count, is_cut, &observer);
  if (search.outcome == CutSearch::Outcome::kStopped) return {SearchResult::Outcome::kAbandoned};
  if (search.outcome == CutSearch::Outcome::kFound) {
    return {SearchResult::Outcome::kFound, static_cast<int>(search.cut_record)};
  }
  steps.Run(Line::k260, [&] { progress.SearchFoundNothing(); });
  return {SearchResult::Outcome::kNotFound};
}

}  // namespace logsnip
