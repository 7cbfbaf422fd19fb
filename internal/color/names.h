#ifndef KAVROLIN_INTERNAL_COLOR_NAMES_H_
#define KAVROLIN_INTERNAL_COLOR_NAMES_H_

#include <optional>
#include <string_view>

namespace color {

// A colour as red, green and blue components, each normally from 0 to 1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;

  friend bool operator==(const Color&, const Color&) = default;
};

// Returns the colour of the CSS colour keyword `name`, matched without regard
// to ASCII case, each component being its byte divided by 255.0; returns
// nothing if `name` is no keyword. Writes nothing.
std::optional<Color> ColorFromName(std::string_view name);

}  // namespace color

#endif  // KAVROLIN_INTERNAL_COLOR_NAMES_H_
