// SPDX-License-Identifier: MIT
#ifndef LOGSNIP_LOG_DATE_KEY_H_
#define LOGSNIP_LOG_DATE_KEY_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace logsnip {

// The date key of a text, under which the search compares dates: its last
// two characters followed by its first five (all it has of either piece
// when it is shorter). Held in place, without allocating: the search makes
// one at every record.
class DateKeyText {
 public:
  explicit DateKeyText(std::string_view text);
  std::string_view view() const { return {bytes_.data(), size_}; }
  // The places past the key hold zeros, so whole arrays compare.
  friend bool operator==(const DateKeyText& a, const DateKeyText& b) {
    return a.size_ == b.size_ && a.bytes_ == b.bytes_;
  }
  friend bool operator==(const DateKeyText& a, std::string_view b) { return a.view() == b; }
  // Whether the key of `text` is this one, compared piece by piece in
  // place: the same as DateKeyText(text) == *this, without the stores
  // that a load of the new key would then wait for (the search asks this
  // at every record).
  bool IsKeyOf(std::string_view text) const;

 private:
  static constexpr std::size_t kTail = 2;
  static constexpr std::size_t kHead = 5;
  std::array<char, kTail + kHead> bytes_{};
  std::size_t size_ = 0;
};

// The same key as a string.
std::string DateKey(std::string_view text);

}  // namespace logsnip

#endif  // LOGSNIP_LOG_DATE_KEY_H_
