#ifndef KAVROLIN_GRADIENT_COLOREDRUNS_H_
#define KAVROLIN_GRADIENT_COLOREDRUNS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "internal/color/linearGradient.h"
#include "internal/sys/buffer.h"

namespace gradient {

// The first `size` bytes of a buffer of their own.
struct ColoredBytes {
  sys::Buffer buffer;
  std::size_t size = 0;

  std::string_view view() const { return {buffer.data(), size}; }
};

// The fast path of applyGradient for a Gradient without style words, as the
// banner uses it: every character's style text is a space and its colour
// word. Returns the same bytes as applyStyleTexts(s, grad, {}, diff): each
// character wrapped in the escape sequences of its colour, the opening one
// written by styles::WriteOpening once for every run of characters of one
// colour instead of a style text parsed per character. Writes nothing.
ColoredBytes coloredRuns(std::string_view s, const color::LinearGradient& grad,
                         double diff);

// coloredRuns as a string.
std::string applyColoredRuns(std::string_view s,
                             const color::LinearGradient& grad, double diff);

}  // namespace gradient

#endif  // KAVROLIN_GRADIENT_COLOREDRUNS_H_
