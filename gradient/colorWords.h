#ifndef KAVROLIN_GRADIENT_COLORWORDS_H_
#define KAVROLIN_GRADIENT_COLORWORDS_H_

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
// word. Returns the same bytes as applyStyleTexts(s, grad, {}, diff), with
// the opening sequence written by styles::WriteOpening once for every run of
// characters of one colour instead of a style text parsed per character,
// into memory of the exact size counted first. Writes nothing.
ColoredBytes colorWords(std::string_view s, const color::LinearGradient& grad,
                        double diff);

// colorWords as a string.
std::string applyColorWords(std::string_view s,
                            const color::LinearGradient& grad, double diff);

}  // namespace gradient

#endif  // KAVROLIN_GRADIENT_COLORWORDS_H_
