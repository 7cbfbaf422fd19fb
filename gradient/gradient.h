#ifndef KAVROLIN_GRADIENT_GRADIENT_H_
#define KAVROLIN_GRADIENT_GRADIENT_H_

#include <string>
#include <string_view>
#include <vector>

#include "gradient/coloredRuns.h"
#include "internal/color/linearGradient.h"

namespace gradient {

// A colour gradient for text, and the style words that go in front of every
// character's colour word. Never changed after it is made.
struct Gradient {
  color::LinearGradient gradient;
  std::vector<std::string> styles;

  // Returns `text` with every character coloured along `gradient`
  // (applyGradient). Writes only what GetStyles writes for bad style words.
  std::string Apply(std::string_view text) const;

  // Writes the bytes Apply(text) returns to standard output in one write,
  // adding nothing, from where colorText makes them; a failed write is
  // ignored.
  void Print(std::string_view text) const;
};

// The blend modes of a colour gradient. Blending is done by the colour
// utilities, so the enumeration is theirs; only BlendRgb is implemented.
using BlendMode = color::BlendMode;
using color::BlendHcl;
using color::BlendHsv;
using color::BlendLab;
using color::BlendLinearRgb;
using color::BlendLuv;
using color::BlendOklab;
using color::BlendRgb;

// Internal to this module; declared here for its tests.
//
// Returns `s` with each character wrapped by styles::Style in the style text
// of `styles` joined by spaces, a space and the colour word of `grad` at the
// character's position. Positions start at 0 and grow by 1 / max per
// character, where max is the number of bytes of `s` other than spaces, less
// one; with max <= 0, returns `s` unchanged. A byte that does not start a
// well-formed UTF-8 sequence is one character U+FFFD. Without style words it
// takes the fast path of gradient/coloredRuns.h, which gives the same bytes.
std::string applyGradient(std::string_view s, const color::LinearGradient& grad,
                          const std::vector<std::string>& styles);

// The bytes applyGradient returns, where one of its three ways made them:
// `s` left as it is, the fast path's buffer or the general path's string.
// Print writes them from there without a copy. `asItIs` is a view of `s`,
// which the result must not outlive.
struct ColoredText {
  std::string_view asItIs;
  ColoredBytes runs;
  std::string styled;
  enum class Way { kAsItIs, kRuns, kStyled } way = Way::kAsItIs;

  std::string_view view() const {
    switch (way) {
      case Way::kRuns:
        return runs.view();
      case Way::kStyled:
        return styled;
      case Way::kAsItIs:
        break;
    }
    return asItIs;
  }
};

// Colours `s` as applyGradient does, choosing its way: the one place that
// chooses. Writes only what GetStyles writes for bad style words.
ColoredText colorText(std::string_view s, const color::LinearGradient& grad,
                      const std::vector<std::string>& styles);

// The general path of applyGradient, for the step `diff` from one
// character's position to the next (positions start at 0): every
// character's style text is made from `styles` and its colour word and
// handed to styles::Style. Writes only what GetStyles writes for bad style
// words.
std::string applyStyleTexts(std::string_view s,
                            const color::LinearGradient& grad,
                            const std::vector<std::string>& styles,
                            double diff);

}  // namespace gradient

#endif  // KAVROLIN_GRADIENT_GRADIENT_H_
