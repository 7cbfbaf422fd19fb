#ifndef KAVROLIN_GRADIENT_COLORWORDS_H_
#define KAVROLIN_GRADIENT_COLORWORDS_H_

#include <string>
#include <string_view>

#include "internal/color/linearGradient.h"

namespace gradient {

// The fast path of applyGradient for a Gradient without style words, as the
// banner uses it: every character's style text is a space and its colour
// word. Returns the same bytes as applyStyleTexts(s, grad, {}, diff), with
// the opening sequence written by styles::WriteOpening once for every run of
// characters of one colour instead of a style text parsed per character,
// into a result of the exact size counted first. Writes nothing.
std::string applyColorWords(std::string_view s,
                            const color::LinearGradient& grad, double diff);

}  // namespace gradient

#endif  // KAVROLIN_GRADIENT_COLORWORDS_H_
