#include "gradient/gradientBuilder.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "gradient/gradient.h"
#include "gtest/gtest.h"

namespace {

static_assert(
    std::is_same_v<std::underlying_type_t<gradient::BlendMode>, std::int64_t>);

TEST(BlendMode, HasTheFixedValues) {
  const std::int64_t values[] = {
      gradient::BlendHcl,       gradient::BlendHsv, gradient::BlendLab,
      gradient::BlendLinearRgb, gradient::BlendLuv, gradient::BlendRgb,
      gradient::BlendOklab,
  };
  const std::vector<std::int64_t> want = {0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(std::vector<std::int64_t>(std::begin(values), std::end(values)),
            want);
}

TEST(NewGradientBuilder, StartsEmptyWithRgbBlending) {
  const gradient::GradBuilder builder = gradient::NewGradientBuilder();
  EXPECT_TRUE(builder.builder.colors.empty());
  EXPECT_TRUE(builder.builder.invalidNames.empty());
  EXPECT_EQ(builder.builder.mode, gradient::BlendRgb);
  EXPECT_TRUE(builder.styles.empty());
}

TEST(Build, CopiesTheStyleWords) {
  gradient::GradBuilder builder = gradient::NewGradientBuilder();
  builder.styles = {"bold", "u"};
  auto [grad, err] = builder.HtmlColors({"cyan"}).HtmlColors({"blue"}).Build();
  ASSERT_TRUE(err.ok()) << err.message;
  EXPECT_EQ(grad.styles, (std::vector<std::string>{"bold", "u"}));
  EXPECT_EQ(grad.gradient.stops.size(), 2u);
  EXPECT_EQ(grad.Apply("ab"),
            "\x1b[1;4;38;2;0;255;255ma\x1b[0m"
            "\x1b[1;4;38;2;0;0;255mb\x1b[0m");
}

TEST(Build, RefusesBlendModesItCannotBlend) {
  const gradient::BlendMode modes[] = {
      gradient::BlendHcl,       gradient::BlendHsv, gradient::BlendLab,
      gradient::BlendLinearRgb, gradient::BlendLuv, gradient::BlendOklab,
  };
  const std::string names[] = {
      "BlendHcl",       "BlendHsv", "BlendLab",
      "BlendLinearRgb", "BlendLuv", "BlendOklab",
  };
  for (size_t k = 0; k < std::size(modes); ++k) {
    SCOPED_TRACE(names[k]);
    gradient::GradBuilder builder = gradient::NewGradientBuilder();
    builder.builder.mode = modes[k];
    auto [grad, err] = builder.HtmlColors({"cyan", "blue"}).Build();
    EXPECT_FALSE(err.ok());
    EXPECT_EQ(err.message,
              "blend mode " + names[k] + " is not supported; only BlendRgb is");
    EXPECT_TRUE(grad.gradient.stops.empty());
  }
}

}  // namespace
