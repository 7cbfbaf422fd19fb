#ifndef KAVROLIN_INTERNAL_COLOR_HEX_H_
#define KAVROLIN_INTERNAL_COLOR_HEX_H_

#include <cstdint>
#include <string>

#include "internal/color/names.h"

namespace color {

// Returns the byte that stands for `component` in the colour word:
// (int)(component * 255.0 + 0.5), held at 0 or 255 where the value would fall
// outside them (and 0 for NaN). Writes nothing.
inline std::uint8_t ComponentByte(double component) {
  const double scaled = component * 255.0 + 0.5;
  // The conversion of a double to an integer is undefined outside the
  // integer's range, so such values are held first; inside 0 to 1 nothing is
  // changed. The first test also takes NaN to 0. Written as selections
  // rather than branches, so that a loop over many components can take them
  // several at a time.
  const double aboveZero = scaled > 0.0 ? scaled : 0.0;
  const double held = aboveZero < 255.0 ? aboveZero : 255.0;
  return static_cast<std::uint8_t>(held);
}

// Returns the colour word of `c`: "#" and, for red, green and blue in this
// order, two lower-case hexadecimal digits of ComponentByte of the component.
// A component whose value would fall outside 0 to 255 (or is not a number)
// is held at the nearer end, 00 or ff. Writes nothing.
std::string Hex(const Color& c);

}  // namespace color

#endif  // KAVROLIN_INTERNAL_COLOR_HEX_H_
