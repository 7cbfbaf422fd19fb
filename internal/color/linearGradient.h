#ifndef KAVROLIN_INTERNAL_COLOR_LINEARGRADIENT_H_
#define KAVROLIN_INTERNAL_COLOR_LINEARGRADIENT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/color/names.h"
#include "internal/sys/error.h"

namespace color {

// How a colour between two stops is formed. Only BlendRgb, plain
// per-component interpolation, is implemented; nothing selects another.
enum BlendMode : std::int64_t {
  BlendHcl = 0,
  BlendHsv = 1,
  BlendLab = 2,
  BlendLinearRgb = 3,
  BlendLuv = 4,
  BlendRgb = 5,
  BlendOklab = 6,
};

// A colour at a position of a gradient.
struct ColorStop {
  Color color;
  double position = 0;
};

// A linear colour gradient: its stops, in order of ascending position.
struct LinearGradient {
  std::vector<ColorStop> stops;

  // Returns the colour at position `t`: the first stop's colour below the
  // first position, the last stop's above the last; otherwise, for the first
  // pair of neighbouring stops a, b with a.position <= t <= b.position, each
  // component is a + (b - a) * u with u = (t - pa) / (pb - pa), unclamped.
  // A NaN `t` gives the first stop's colour, and a gradient without stops
  // gives black. Writes nothing.
  Color At(double t) const;

  // Returns the index k of the pair of stops k and k + 1 whose colour At
  // gives position `t`, or kNoPair where At gives a stop's own colour (no
  // stops, `t` before the first stop or after the last, or NaN).
  std::size_t PairAt(double t) const;

  // Returns the colour that the pair of stops k and k + 1 gives position
  // `t`, as At computes it for the pair it picks. REQUIRES: k + 1 <
  // stops.size().
  Color Between(std::size_t k, double t) const;

  static constexpr std::size_t kNoPair = static_cast<std::size_t>(-1);
};

// Inline, since the banner takes one colour for every character it prints.
inline std::size_t LinearGradient::PairAt(double t) const {
  if (stops.empty()) return kNoPair;
  if (stops.front().position > t) return kNoPair;
  if (t > stops.back().position) return kNoPair;
  // The first pair that holds t wins, so a t on a shared stop is taken from
  // the pair on its left, with u = 1.
  for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
    if (stops[k].position <= t && t <= stops[k + 1].position) return k;
  }
  // Only a NaN, or stops at no number, fail every comparison above.
  return kNoPair;
}

inline Color LinearGradient::Between(std::size_t k, double t) const {
  const ColorStop& a = stops[k];
  const ColorStop& b = stops[k + 1];
  const double u = (t - a.position) / (b.position - a.position);
  return {a.color.red + (b.color.red - a.color.red) * u,
          a.color.green + (b.color.green - a.color.green) * u,
          a.color.blue + (b.color.blue - a.color.blue) * u};
}

inline Color LinearGradient::At(double t) const {
  if (stops.empty()) return {};
  if (stops.front().position > t) return stops.front().color;
  if (t > stops.back().position) return stops.back().color;
  const std::size_t k = PairAt(t);
  // Only a NaN, or stops at no number, leave t in no pair.
  return k != kNoPair ? Between(k, t) : stops.front().color;
}

// Collects colours for a LinearGradient with evenly spaced stops.
struct LinearGradientBuilder {
  std::vector<Color> colors;
  BlendMode mode = BlendRgb;
  // The names given to HtmlColors that are no colour keyword, in order.
  std::vector<std::string> invalidNames;

  // Appends the colour of every CSS colour keyword in `names` to `colors`
  // and every other name to `invalidNames`; returns *this. Writes nothing.
  LinearGradientBuilder& HtmlColors(std::span<const std::string_view> names);

  // Returns the gradient whose stop k of n has the colour colors[k] and the
  // position k / (n - 1.0) + 0.0, and no error. Returns a gradient without
  // stops and an error if a name was invalid or if there are fewer than two
  // colours. Writes nothing.
  sys::Result<LinearGradient> Build() const;
};

}  // namespace color

#endif  // KAVROLIN_INTERNAL_COLOR_LINEARGRADIENT_H_
