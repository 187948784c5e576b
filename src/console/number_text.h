// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_CONSOLE_NUMBER_TEXT_H_
#define LOGSNIP_CONSOLE_NUMBER_TEXT_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace logsnip {

// The form in which a whole number reaches the screen: "-" or a blank, the
// digits, one trailing blank. 5 gives " 5 ", -1 gives "-1 ". Held in place,
// without allocating: the running record numbers are shown at every record.
class WholeNumberText {
 public:
  explicit WholeNumberText(int value);
  std::string_view view() const { return {bytes_.data() + first_, bytes_.size() - first_}; }

  // The length of the text of `value`.
  static std::size_t Length(int value) {
    std::size_t digits = 1;
    for (unsigned magnitude = Magnitude(value); magnitude >= 10; magnitude /= 10) ++digits;
    return digits + 2;
  }
  // Writes the text of `value` so that it ends just before `end`, from the
  // end: the blank, the digits from the last, the sign. Returns where it
  // begins. The screen writes a running number straight into its cells so.
  template <typename Byte>
  static Byte* WriteEndingAt(int value, Byte* end) {
    unsigned magnitude = Magnitude(value);
    *--end = static_cast<Byte>(' ');
    do {
      *--end = static_cast<Byte>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    *--end = static_cast<Byte>(value < 0 ? '-' : ' ');
    return end;
  }

 private:
  // The magnitude as unsigned holds that of the lowest int too.
  static unsigned Magnitude(int value) {
    return value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  }

  std::array<char, 12> bytes_{};  // the text ends here: sign, up to 10 digits, blank
  std::size_t first_ = 0;         // where it begins
};

// The same text as a string.
std::string NumberText(int value);
// A single-precision real: at most 7 significant digits, rounded half up,
// trailing zeros dropped, no 0 before the point, and the exponent form
// ("1.234568E+07") when the plain form would need more than 7 digits before
// or after the point.
std::string NumberText(float value);

}  // namespace logsnip

#endif  // LOGSNIP_CONSOLE_NUMBER_TEXT_H_
