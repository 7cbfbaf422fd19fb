/*
 * Each component becomes a byte through ComponentByte, then two table digits, high half first: 0.5
 * gives 128, "80".
 */
#include "internal/color/hex.h"

namespace color {

std::string Hex(const Color& c) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string word = "#";
  for (const double component : {c.red, c.green, c.blue}) {
    const int byte = ComponentByte(component);
    word += kDigits[byte >> 4];
    word += kDigits[byte & 0xF];
  }
  return word;
}

}  // namespace color
