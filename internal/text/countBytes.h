#ifndef KAVROLIN_INTERNAL_TEXT_COUNTBYTES_H_
#define KAVROLIN_INTERNAL_TEXT_COUNTBYTES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace text {

// Returns how many bytes of `s` `counts` holds for, called with each byte as
// an unsigned char. The bytes are counted in blocks of 255, whose byte-wide
// counts cannot overflow, so that the compiler takes many bytes at once.
template <typename Predicate>
std::size_t CountBytes(std::string_view s, Predicate counts) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t count = 0;
  for (std::size_t at = 0; at < s.size(); at += 255) {
    const std::size_t end = std::min(s.size(), at + 255);
    std::uint8_t inBlock = 0;
    for (std::size_t k = at; k < end; ++k) inBlock += counts(bytes[k]) ? 1 : 0;
    count += inBlock;
  }
  return count;
}

}  // namespace text

#endif  // KAVROLIN_INTERNAL_TEXT_COUNTBYTES_H_
