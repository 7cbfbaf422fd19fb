/*
 * Builds gradients through the builder and checks them by the escape sequences that Apply then
 * writes. Colours come in through HtmlColors and style words through the `styles` field, both
 * before Build, whose result carries the two together.
 */
#include "gradient/gradientBuilder.h"

#include <string>
#include <string_view>
#include <vector>

#include "gradient/gradient.h"
#include "gtest/gtest.h"

namespace {

TEST(NewGradientBuilder, BlendsTheGivenColorsInRgb) {
  // Halfway between cyan and blue in plain per-component interpolation.
  gradient::GradBuilder builder = gradient::NewGradientBuilder();
  constexpr std::string_view kNames[] = {"cyan", "blue"};
  auto [grad, err] = builder.HtmlColors(kNames).Build();
  ASSERT_TRUE(err.ok()) << err.message;
  EXPECT_TRUE(grad.styles.empty());
  EXPECT_EQ(grad.Apply("abc"),
            "\x1b[38;2;0;255;255ma\x1b[0m"
            "\x1b[38;2;0;128;255mb\x1b[0m"
            "\x1b[38;2;0;0;255mc\x1b[0m");
}

TEST(Build, CopiesTheStyleWords) {
  gradient::GradBuilder builder = gradient::NewGradientBuilder();
  builder.styles = {"bold", "u"};
  constexpr std::string_view kCyan[] = {"cyan"};
  constexpr std::string_view kBlue[] = {"blue"};
  // The names arrive in two calls of one each. Build needs at least two colours, so success and
  // the two stops below show that a second call adds to the first instead of replacing it.
  auto [grad, err] = builder.HtmlColors(kCyan).HtmlColors(kBlue).Build();
  ASSERT_TRUE(err.ok()) << err.message;
  EXPECT_EQ(grad.styles, (std::vector<std::string>{"bold", "u"}));
  EXPECT_EQ(grad.gradient.stops.size(), 2u);
  // Two characters give a step of 1, so they land on the two stops themselves.
  EXPECT_EQ(grad.Apply("ab"),
            "\x1b[1;4;38;2;0;255;255ma\x1b[0m"
            "\x1b[1;4;38;2;0;0;255mb\x1b[0m");
}

}  // namespace
