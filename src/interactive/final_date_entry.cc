// SPDX-License-Identifier: MIT
#include "interactive/final_date_entry.h"

#include <optional>
#include <string>

#include "interactive/line_entry.h"
#include "interactive/search_steps.h"

namespace logsnip {

// Explains the final date, then loops between a line entry and CheckTypedDate until a text passes.
// The loop has no other exit but an exception out of a step.
FinalDate EnterFinalDate(Console& console, StepRunner& steps) {
  Screen& screen = console.screen();
  steps.Run(Line::k500, [&] {
    screen.Locate(10, 1);
    screen.PrintLine("The date that is entered is the new final date of the saved CALLERS file.");
  });
  steps.Run(Line::k510, [&] {
    screen.PrintLine(
        "The saved CALLERS file will be from the beginning of the current CALLERS file");
    screen.PrintLine("through the date entered.");
  });
  for (;;) {
    // Fresh on each pass, so an entry step that is abandoned leaves an empty text, not the last
    // refused one.
    std::string typed;
    steps.Run(Line::k520, [&] {
      screen.Locate(15, 1);
      screen.Print(Blanks(79));
      // Printing the blanks moved the cursor, so it is set back for the prompt.
      screen.Locate(15, 1);
      typed = LineEntry(console, "Enter the final date for the saved CALLERS file: ");
    });
    // Lines 540 to 580: the date check.
    if (std::optional<FinalDate> final_date = CheckTypedDate(steps, typed)) return *final_date;
  }
}

}  // namespace logsnip
