#ifndef KAVROLIN_GRADIENT_COLORWORDS_H_
#define KAVROLIN_GRADIENT_COLORWORDS_H_

#include <string>
#include <string_view>

#include "internal/color/linearGradient.h"

namespace gradient {

// The fast path of applyGradient for a Gradient without style words, as the
// banner uses it: every character's style text is a space and its colour
// word. Returns the same bytes as applyStyleTexts(s, grad, {}, diff), with
// the opening sequence written by styles::WriteOpening where the colour
// bytes change instead of a style text parsed per character. Sizes the
// output from a count over `s` of the most bytes its characters can become,
// counted again exactly over the rest of `s` where stray continuation bytes
// outgrow it. Writes nothing.
std::string applyColorWords(std::string_view s,
                            const color::LinearGradient& grad, double diff);

}  // namespace gradient

#endif  // KAVROLIN_GRADIENT_COLORWORDS_H_
