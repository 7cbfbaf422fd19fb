#include "internal/styles/hex2rgb.h"

#include <charconv>
#include <string>
#include <system_error>

namespace styles {

sys::Result<Rgb> Hex2rgb(std::string_view hex) {
  std::uint32_t value = 0;
  const char* first = hex.data();
  const char* last = first + hex.size();
  // For an unsigned type from_chars takes no sign and no "0x"; it stops at
  // the first non-digit, so the whole text must have been used.
  const std::from_chars_result parsed = std::from_chars(first, last, value, 16);
  if (parsed.ec != std::errc{} || parsed.ptr != last) {
    std::string message = "cannot read \"";
    message += hex;
    message += "\" as a hexadecimal number below 2^32";
    return {Rgb{}, sys::Fail(std::move(message))};
  }
  return {Rgb{value >> 16, (value >> 8) & 0xFF, value & 0xFF}, {}};
}

}  // namespace styles
