#include "internal/color/hex.h"

namespace color {

namespace {

// Returns the byte of one component. The conversion of a double to an int is
// undefined outside the int's range, so such values are held first; inside
// 0 to 1 nothing is changed.
int componentByte(double component) {
  const double scaled = component * 255.0 + 0.5;
  if (!(scaled >= 0.0)) return 0;  // also catches NaN
  if (scaled >= 255.0) return 255;
  return static_cast<int>(scaled);
}

}  // namespace

std::string Hex(const Color& c) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string word = "#";
  for (const double component : {c.red, c.green, c.blue}) {
    const int byte = componentByte(component);
    word += kDigits[byte >> 4];
    word += kDigits[byte & 0xF];
  }
  return word;
}

}  // namespace color
