#ifndef KAVROLIN_GRADIENT_GRADIENTBUILDER_H_
#define KAVROLIN_GRADIENT_GRADIENTBUILDER_H_

#include <string>
#include <string_view>
#include <vector>

#include "gradient/gradient.h"
#include "internal/color/gradient.h"
#include "internal/sys/error.h"

namespace gradient {

// Collects what a Gradient is made of: the colour utilities' builder (its
// colours, blend mode BlendRgb and the names that failed) and style words.
struct GradBuilder {
  color::GradientBuilder builder;
  std::vector<std::string> styles;

  // Hands the colour keywords `names` to `builder`; returns *this. A name
  // that is no colour keyword is kept for Build to report. Writes nothing.
  GradBuilder& HtmlColors(const std::vector<std::string_view>& names);

  // Returns the Gradient of `builder`'s colours with evenly spaced stops and
  // a copy of `styles`, and the colour utilities' error: a name that is no
  // colour keyword, fewer than two colours, or a blend mode other than
  // BlendRgb. On error the Gradient has no stops. Writes nothing.
  sys::Result<Gradient> Build() const;
};

// Returns an empty GradBuilder: no colours, blend mode BlendRgb, no styles.
GradBuilder NewGradientBuilder();

}  // namespace gradient

#endif  // KAVROLIN_GRADIENT_GRADIENTBUILDER_H_
