/*
 * Checks the colours a gradient gives at positions along it, and the stops that Build makes from
 * colour names. At finds the pair of neighbouring stops around a position and blends each
 * component linearly between them; outside the stops the end colours hold. Colours are compared as
 * hex words where rounding is wanted, and as exact doubles where the choice of pair or the lack of
 * clamping must show. Build either spaces its stops evenly or returns an error with no stops.
 */
#include "internal/color/linearGradient.h"

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "internal/color/hex.h"
#include "tests/internal/color/print.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

color::LinearGradient banner() {
  color::LinearGradientBuilder builder;
  constexpr std::string_view kNames[] = {"cyan", "blue", "purple"};
  auto [grad, err] = builder.HtmlColors(kNames).Build();
  EXPECT_TRUE(err.ok()) << err.message;
  return grad;
}

TEST(LinearGradientAt, BannerColorsAlongTheDomain) {
  struct Case {
    double t;
    std::string_view word;
  };
  // At 0.125 the position is a quarter of the way from cyan at 0 to blue at 0.5, so green is 0.75
  // * 255 = 191.25, which is bf. Positions below 0 or above 1, infinities included, take the
  // nearer end colour, and NaN takes the first.
  const Case cases[] = {
      {0, "#00ffff"},       {0.125, "#00bfff"}, {0.25, "#0080ff"},
      {1.0 / 3, "#0055ff"}, {0.5, "#0000ff"},   {2.0 / 3, "#2b00d5"},
      {0.75, "#4000c0"},    {1, "#800080"},     {4.0 / 3, "#800080"},
      {1e300, "#800080"},   {kInf, "#800080"},  {-0.0, "#00ffff"},
      {-1e-300, "#00ffff"}, {-kInf, "#00ffff"}, {kNaN, "#00ffff"},
  };
  const color::LinearGradient grad = banner();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(color::Hex(grad.At(c.t)), c.word);
  }
}

TEST(LinearGradientAt, SharedStopComesFromTheLeftPairExactly) {
  EXPECT_EQ(banner().At(0.5), (color::Color{0, 0, 1}));
  // Two stops at 0.5: the left pair holds t = 0.5 with u = 1; the pair of
  // equal positions would divide zero by zero.
  const color::LinearGradient jump{
      {{{0, 0, 0}, 0}, {{1, 1, 1}, 0.5}, {{1, 0, 0}, 0.5}, {{0, 0, 1}, 1}}};
  EXPECT_EQ(jump.At(0.5), (color::Color{1, 1, 1}));
  // Past the jump the pair from 0.5 to 1 applies, and 0.75 is halfway from red to blue.
  EXPECT_EQ(jump.At(0.75), (color::Color{0.5, 0, 0.5}));
}

TEST(LinearGradientAt, DoesNotClamp) {
  // The ends are what tells here. Stops clamped to (0, 0, 1) and (1, 1, 0) would give the same
  // (0.5, 0.5, 0.5) in the middle, but not -1 and 2 at 0 and 1.
  const color::LinearGradient wide{{{{-1, 0, 2}, 0}, {{2, 1, -1}, 1}}};
  EXPECT_EQ(wide.At(0), (color::Color{-1, 0, 2}));
  EXPECT_EQ(wide.At(0.5), (color::Color{0.5, 0.5, 0.5}));
  EXPECT_EQ(wide.At(1), (color::Color{2, 1, -1}));
}

TEST(LinearGradientAt, WithoutStopsGivesBlack) {
  EXPECT_EQ(color::LinearGradient{}.At(0.5), (color::Color{0, 0, 0}));
}

TEST(LinearGradientBuild, SpacesStopsEvenly) {
  struct Case {
    std::vector<std::string_view> names;
    std::vector<double> positions;
  };
  // Stop k of n lies at k / (n - 1), so four names give thirds. Equal neighbouring colours are not
  // merged: five reds keep five stops.
  const Case cases[] = {
      {{"black", "white"}, {0, 1}},
      {{"cyan", "blue", "purple"}, {0, 0.5, 1}},
      {{"red", "lime", "blue", "white"}, {0, 1.0 / 3, 2.0 / 3, 1}},
      {{"red", "red", "red", "red", "red"}, {0, 0.25, 0.5, 0.75, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    color::LinearGradientBuilder builder;
    auto [grad, err] = builder.HtmlColors(c.names).Build();
    ASSERT_TRUE(err.ok()) << err.message;
    std::vector<double> positions;
    for (const color::ColorStop& stop : grad.stops) {
      positions.push_back(stop.position);
    }
    // The doubles are compared exactly, so a position that is off by one rounding fails.
    EXPECT_EQ(positions, c.positions);
  }
}

TEST(LinearGradientBuild, ReportsWhatItCannotBuild) {
  struct Case {
    std::vector<std::string_view> names;
    std::string message;
  };
  // All unknown names are gathered into one message, in the order given. "#00ffff" is among them
  // because only names are accepted, not hex words. With no bad name, the number of colours is
  // what fails.
  const Case cases[] = {
      {{"cyan", "bleu", "purple"}, "not a colour name: \"bleu\""},
      {{"nope", "cyan", "#00ffff"}, "not colour names: \"nope\", \"#00ffff\""},
      {{}, "a gradient needs at least two colours, got 0"},
      {{"cyan"}, "a gradient needs at least two colours, got 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new builder for each case keeps the names and errors of one case out of the next.
    color::LinearGradientBuilder builder;
    auto [grad, err] = builder.HtmlColors(c.names).Build();
    EXPECT_FALSE(err.ok());
    EXPECT_EQ(err.message, c.message);
    EXPECT_TRUE(grad.stops.empty());
  }
}

}  // namespace
