/*
 * Explains on screen what the final date means, then asks for it until IsValidFinalDate accepts
 * the typed text, which is returned as typed.
 */
#include "log/final_date_entry.h"

#include "log/date_check.h"
#include "log/line_entry.h"

namespace logsnip {

std::string EnterFinalDate(Console& console, StepRunner& steps) {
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
    std::string typed;
    steps.Run(Line::k520, [&] {
      // Blanks wipe a rejected entry from row 15; the second Locate brings the cursor back to the
      // start for the prompt.
      screen.Locate(15, 1);
      screen.Print(Blanks(79));
      screen.Locate(15, 1);
      typed = LineEntry(console, "Enter the final date for the saved CALLERS file: ");
    });
    bool valid = false;
    steps.Run(Line::k540, [&] { valid = IsValidFinalDate(typed); });
    if (valid) return typed;
  }
}

}  // namespace logsnip
