// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_ERRORS_LINE_H_
#define LOGSNIP_ERRORS_LINE_H_

#include <cstdint>

namespace logsnip {

// The line numbers of the program's steps. A step runs under the line it
// belongs to, and the error trap reports a failure with that line; lines
// are labels, not positions, so only these values exist.
enum class Line : std::uint16_t {
  // Main sequence.
  k100 = 100,  // arm the trap, clear, banner name
  k110 = 110,  // banner: program title
  k120 = 120,  // banner: version line
  k130 = 130,  // banner: notice line
  k140 = 140,  // pause
  k150 = 150,  // clear; first instruction line
  k160 = 160,  // second instruction line
  k170 = 170,  // third instruction line
  k180 = 180,  // single-key read
  k190 = 190,  // call the two entries
  k200 = 200,  // clear; open "callers" as file 1
  k210 = 210,  // record count; search heading
  k220 = 220,  // search start
  k230 = 230,  // read a record of the search; show its index
  k240 = 240,  // key poll of the search
  k250 = 250,  // date test of the record
  k260 = 260,  // next record, or DATE NOT FOUND
  // Log split.
  k300 = 300,  // probe "callers.new"
  k310 = 310,  // create the saved CALLERS file as file 2
  k320 = 320,  // create "callers.new" as file 3
  k330 = 330,  // first copy heading
  k340 = 340,  // index of the first record of the new file
  k350 = 350,  // first copy start
  k360 = 360,  // first copy: read, show, key poll
  k370 = 370,  // first copy: keep rule
  k380 = 380,  // first copy: set output record
  k390 = 390,  // first copy: write record
  k400 = 400,  // first copy: next record
  k410 = 410,  // second copy heading
  k420 = 420,  // second copy start
  k430 = 430,  // second copy: read, show, key poll
  k440 = 440,  // second copy: keep rule
  k450 = 450,  // second copy: set output record
  k460 = 460,  // second copy: write record
  k470 = 470,  // second copy: next record
  k480 = 480,  // close all files; program end
  // Final date entry and date check.
  k500 = 500,  // cursor to row 10; first explanation line
  k510 = 510,  // second and third explanation lines
  k520 = 520,  // clear row 15; line entry of the date; date check; keep it
  k530 = 530,  // return
  k540 = 540,  // date check: 8 characters
  k550 = 550,  // date check: first "-" at position 3
  k560 = 560,  // date check: next "-" at position 6
  k570 = 570,  // date check: month from 1 to 12
  k580 = 580,  // date check: day from 1 to 31; return
  // Saved file name entry.
  k600 = 600,  // clear row 17; line entry of the name
  k610 = 610,  // rename probe of the name
  k620 = 620,  // return
  // Date test of a record against the final date.
  k700 = 700,  // find "on at"; the record date (up to 8 characters) after it
  k710 = 710,  // compare the date keys; found when they are equal
  k720 = 720,  // not found; return
  // Look-ahead of the keep rule.
  k800 = 800,  // read the next record; keep a triple-zero record before an on-at record
  k810 = 810,  // return
  // The error trap's own lines.
  k64000 = 64000,  // "callers" not found at line 200: message, close all, end
  k64010 = 64010,  // "callers.new" exists at line 300: message, close all, end
  k64020 = 64020,  // "callers.new" absent at line 300: carry on
  k64030 = 64030,  // the saved file's name taken at line 610: message, ask again
  k64040 = 64040,  // the saved file's name free at line 610: carry on
  k64050 = 64050,  // any other failure: report, close all files, end
};

// The line number as a whole number, for reports.
constexpr int ToInt(Line line) {
  return static_cast<int>(line);
}

}  // namespace logsnip

#endif  // LOGSNIP_ERRORS_LINE_H_
