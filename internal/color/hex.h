#ifndef KAVROLIN_INTERNAL_COLOR_HEX_H_
#define KAVROLIN_INTERNAL_COLOR_HEX_H_

#include <string>

#include "internal/color/names.h"

namespace color {

// Returns the colour word of `c`: "#" and, for red, green and blue in this
// order, two lower-case hexadecimal digits of (int)(component * 255.0 + 0.5).
// A component whose value would fall outside 0 to 255 (or is not a number)
// is held at the nearer end, 00 or ff. Writes nothing.
std::string Hex(const Color& c);

}  // namespace color

#endif  // KAVROLIN_INTERNAL_COLOR_HEX_H_
