#include "internal/color/hex.h"

#include <limits>
#include <string_view>

#include "gtest/gtest.h"

namespace {

TEST(Hex, RoundsEachComponentToTwoLowerCaseDigits) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    color::Color c;
    std::string_view want;
  };
  const Case cases[] = {
      {{0, 1, 1}, "#00ffff"},
      {{128 / 255.0, 0, 128 / 255.0}, "#800080"},
      {{171 / 255.0, 205 / 255.0, 239 / 255.0}, "#abcdef"},
      // 0.5 * 255 + 0.5 is 128 exactly; just below it the cut gives 127.
      {{0.5, 0.4980392156862745, 0.498}, "#807f7f"},
      {{0.0039, 0.0019, 0}, "#010000"},
      // Out of range (and NaN) stays two digits.
      {{1.5, -0.25, kNaN}, "#ff0000"},
      {{1.002, -0.0019, 1e300}, "#ff00ff"},
      {{-std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::infinity(), -0.0},
       "#00ff00"},
      // Around the holds: just below 255 after scaling, and -0.5 / 255,
      // which scales to 0 exactly.
      {{254.49 / 255, -0.5 / 255, 254.5 / 255}, "#fe00ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(color::Hex(c.c), c.want);
  }
}

}  // namespace
