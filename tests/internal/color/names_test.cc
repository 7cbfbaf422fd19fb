/*
 * Looks up color keywords from two tables, one of names that must be found and one of strings that
 * must give std::nullopt. Letter case does not matter, as "CYAN" and "Purple" show, but the whole
 * string has to match, so a blank on either side or an extra letter at the end rejects it.
 */
#include "internal/color/names.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "gtest/gtest.h"
#include "tests/internal/color/print.h"

namespace {

TEST(ColorFromName, GivesBytesOverTwoFiftyFive) {
  struct Case {
    std::string_view name;
    double red;
    double green;
    double blue;
  };
  const Case cases[] = {
      {"cyan", 0, 255, 255},           {"blue", 0, 0, 255},
      {"purple", 128, 0, 128},         {"aliceblue", 240, 248, 255},
      {"rebeccapurple", 102, 51, 153}, {"lightgoldenrodyellow", 250, 250, 210},
      {"yellowgreen", 154, 205, 50},   {"gray", 128, 128, 128},
      {"grey", 128, 128, 128},         {"green", 0, 128, 0},
      {"maroon", 128, 0, 0},           {"CYAN", 0, 255, 255},
      {"Purple", 128, 0, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<color::Color> got = color::ColorFromName(c.name);
    // Ends the test on a missing name, since reading *got from an empty optional is undefined.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got,
              (color::Color{c.red / 255.0, c.green / 255.0, c.blue / 255.0}));
  }
}

TEST(ColorFromName, RejectsWhatIsNoKeyword) {
  const std::string_view cases[] = {
      "",
      "cyan ",
      " cyan",
      "cyanx",
      "transparent",
      "#00ffff",
      "bg.red",
      "lightgoldenrodyellowx",
      // Two literals, so that the escape ends before "an".
      "c\xc3\xbf"  // NOLINT(bugprone-suspicious-missing-comma)
      "an",
  };
  for (const std::string_view name : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(color::ColorFromName(name), std::nullopt);
  }
}

}  // namespace
