/*
 * Turns colour names into evenly spaced gradient stops. HtmlColors sorts names into the builder's
 * two lists and reports nothing itself; Build reads both, and a single invalid name fails it
 * before the colours are counted.
 */
#include "internal/color/linearGradient.h"

#include <charconv>
#include <cstddef>

namespace color {

namespace {

// Returns `names` as "\"a\", \"b\"".
std::string quotedList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ", ";
    list += '"';
    list += name;
    list += '"';
  }
  return list;
}

}  // namespace

LinearGradientBuilder& LinearGradientBuilder::HtmlColors(
    std::span<const std::string_view> names) {
  for (const std::string_view name : names) {
    if (const std::optional<Color> c = ColorFromName(name)) {
      colors.push_back(*c);
    } else {
      invalidNames.emplace_back(name);
    }
  }
  return *this;
}

sys::Result<LinearGradient> LinearGradientBuilder::Build() const {
  if (!invalidNames.empty()) {
    return {{},
            sys::Fail((invalidNames.size() == 1 ? "not a colour name: "
                                                : "not colour names: ") +
                      quotedList(invalidNames))};
  }
  // This also keeps the division below defined: a single colour would make last 0 and its position
  // 0 / 0, a NaN.
  if (colors.size() < 2) {
    char digits[20];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, colors.size());
    return {{},
            sys::Fail("a gradient needs at least two colours, got " +
                      std::string(digits, written.ptr))};
  }
  LinearGradient gradient;
  gradient.stops.reserve(colors.size());
  const double last = static_cast<double>(colors.size()) - 1.0;
  for (std::size_t k = 0; k < colors.size(); ++k) {
    // Three colours give last = 2 and positions 0, 0.5 and 1; the final position is exactly 1,
    // last divided by itself.
    gradient.stops.push_back({colors[k], static_cast<double>(k) / last + 0.0});
  }
  return {std::move(gradient), {}};
}

}  // namespace color
