#ifndef KAVROLIN_INTERNAL_STYLES_HEX2RGB_H_
#define KAVROLIN_INTERNAL_STYLES_HEX2RGB_H_

#include <cstdint>
#include <string_view>

#include "internal/sys/error.h"

namespace styles {

// A colour as three whole numbers. Red is not cut to 8 bits: it holds
// everything above the low 16 bits of the number it was read from.
struct Rgb {
  std::uint64_t Red = 0;
  std::uint64_t Green = 0;
  std::uint64_t Blue = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Reads `hex`, one or more hexadecimal digits of either case (leading zeros
// allowed, no sign or prefix), as a number v below 2^32, and returns v >> 16,
// bits 8 to 15 and bits 0 to 7 of v as Red, Green and Blue. Returns zeros and
// an error when `hex` is empty, holds any other byte or is 2^32 or more.
// Writes nothing.
sys::Result<Rgb> Hex2rgb(std::string_view hex);

}  // namespace styles

#endif  // KAVROLIN_INTERNAL_STYLES_HEX2RGB_H_
