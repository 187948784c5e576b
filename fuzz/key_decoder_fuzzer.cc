// Feeds arbitrary bytes through the key decoder, cut into reads of varying
// length with timeouts in between, and checks that it never crashes, that
// every key it gives has a code or a scan code, that a timeout leaves
// nothing pending, and that how the bytes are cut into reads does not change
// the keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "driver/key.h"
#include "driver/key_decoder.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void Append(std::vector<logsnip::Key>& keys, const std::vector<logsnip::Key>& more) {
  for (const logsnip::Key& key : more) {
    Check(key.code != 0 || key.scan != 0);
    keys.push_back(key);
  }
}

// Small deterministic generator for the read lengths.
class Lengths {
 public:
  explicit Lengths(std::uint8_t seed) : state_(seed * 2654435761u + 1u) {}
  std::uint32_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 16;
  }

 private:
  std::uint32_t state_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t erase_char = data[0];
  const std::uint8_t seed = data[1];
  const std::string_view typed(reinterpret_cast<const char*>(data + 2), size - 2);

  // All at once.
  logsnip::KeyDecoder whole(erase_char);
  std::vector<logsnip::Key> whole_keys;
  Append(whole_keys, whole.Feed(typed));
  Append(whole_keys, whole.Timeout());
  Check(!whole.pending());

  // In reads of 1 to 8 bytes, with no pause between them: the same keys.
  logsnip::KeyDecoder cut(erase_char);
  std::vector<logsnip::Key> cut_keys;
  Lengths lengths(seed);
  for (std::size_t at = 0; at < typed.size();) {
    const std::size_t length = 1 + lengths.Next() % 8;
    Append(cut_keys, cut.Feed(typed.substr(at, length)));
    at += length;
  }
  Append(cut_keys, cut.Timeout());
  Check(!cut.pending());
  Check(cut_keys == whole_keys);

  // With a pause after some reads: any keys, but well-formed ones.
  logsnip::KeyDecoder paused(erase_char);
  std::vector<logsnip::Key> paused_keys;
  for (std::size_t at = 0; at < typed.size();) {
    const std::uint32_t draw = lengths.Next();
    const std::size_t length = 1 + draw % 5;
    Append(paused_keys, paused.Feed(typed.substr(at, length)));
    at += length;
    if ((draw & 0x100u) != 0) {
      Append(paused_keys, paused.Timeout());
      Check(!paused.pending());
    }
  }
  Append(paused_keys, paused.Timeout());
  Check(!paused.pending());
  return 0;
}
