#ifndef KAVROLIN_GRADIENT_GRADIENTBUILDER_H_
#define KAVROLIN_GRADIENT_GRADIENTBUILDER_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gradient/gradient.h"
#include "internal/color/linearGradient.h"
#include "internal/sys/error.h"

namespace gradient {

// Collects what a Gradient is made of: the colour utilities' builder (its
// colours, blend mode BlendRgb and the names that failed) and style words,
// which Build copies into the Gradient (none from NewGradientBuilder).
struct GradBuilder {
  color::LinearGradientBuilder builder;
  std::vector<std::string> styles;

  // Hands the colour keywords `names` to `builder`; returns *this. A name
  // that is no colour keyword is kept for Build to report. Writes nothing.
  GradBuilder& HtmlColors(std::span<const std::string_view> names);

  // Returns the Gradient of `builder`'s colours with evenly spaced stops and
  // a copy of `styles`, and the colour utilities' error: a name that is no
  // colour keyword, or fewer than two colours. On error the Gradient has no
  // stops. Writes nothing.
  sys::Result<Gradient> Build() const;
};

// Returns an empty GradBuilder: no colours, blend mode BlendRgb, no styles.
GradBuilder NewGradientBuilder();

// Returns the Gradient through the colour keywords `names` ("cyan") with
// evenly spaced stops and no style words, and no error: NewGradientBuilder,
// HtmlColors and Build. If a name is no colour keyword, or there are fewer
// than two names, returns a Gradient without stops (which colours every
// character black) and an error naming the fault. Writes nothing.
sys::Result<Gradient> NewGradient(std::span<const std::string_view> names);

}  // namespace gradient

#endif  // KAVROLIN_GRADIENT_GRADIENTBUILDER_H_
