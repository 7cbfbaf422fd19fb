/*
 * Checks the exact bytes that colouring a text produces, from the string Apply returns to what
 * Print sends to standard output. The step along the gradient is one over the number of non-space
 * bytes less one, but each decoded character, spaces included, moves the position by one step.
 * Texts with multi-byte characters therefore end before the last colour, and texts with spaces run
 * past it and keep it. Style words come before the colour in each sequence, and a failed
 * NewGradient still returns a gradient that Apply accepts.
 */
#include "gradient/gradient.h"

#include <string>
#include <string_view>
#include <vector>

#include "gradient/gradientBuilder.h"
#include "gtest/gtest.h"
#include "tests/support/capture.h"
#include "tests/support/expected_output.h"

namespace {

// The gradient most tests here share, with stops at 0, 0.5 and 1 and no style words. The check is
// an EXPECT because ASSERT can only be used in a function that returns void.
gradient::Gradient banner() {
  constexpr std::string_view kNames[] = {"cyan", "blue", "purple"};
  auto [grad, err] = gradient::NewGradient(kNames);
  EXPECT_TRUE(err.ok()) << err.message;
  return grad;
}

TEST(Apply, ColorsEveryCharacterAlongTheBannerGradient) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view want;
  };
  // Two cases show how bytes and characters differ. "a b" has two non-space bytes, so the step is
  // 1 and the positions are 0, 1 and 2: the space is already purple and b stays so. Three full
  // blocks are nine bytes, so the step is 1/8 and the positions 0, 0.125 and 0.25 give greens of
  // 255, 191 and 128. A bad byte counts as one byte and becomes one character, so a, the bad byte
  // and b sit at 0, 0.5 and 1.
  const Case cases[] = {
      {"letters, a space and a line end", "ab c\n", expected::kBannerAbSpaceC},
      {"two letters", "ab", expected::kBannerAb},
      {"three letters", "abc",
       "\x1b[38;2;0;255;255ma\x1b[0m"
       "\x1b[38;2;0;0;255mb\x1b[0m"
       "\x1b[38;2;128;0;128mc\x1b[0m"},
      {"a space between two letters", "a b",
       "\x1b[38;2;0;255;255ma\x1b[0m"
       "\x1b[38;2;128;0;128m \x1b[0m"
       "\x1b[38;2;128;0;128mb\x1b[0m"},
      {"a tab counts", "a\tb",
       "\x1b[38;2;0;255;255ma\x1b[0m"
       "\x1b[38;2;0;0;255m\t\x1b[0m"
       "\x1b[38;2;128;0;128mb\x1b[0m"},
      {"line ends are colored", "a\nb\n",
       "\x1b[38;2;0;255;255ma\x1b[0m"
       "\x1b[38;2;0;85;255m\n\x1b[0m"
       "\x1b[38;2;43;0;213mb\x1b[0m"
       "\x1b[38;2;128;0;128m\n\x1b[0m"},
      {"one two-byte character", "\xc3\xa9",
       "\x1b[38;2;0;255;255m\xc3\xa9\x1b[0m"},
      {"three full blocks stop below one",
       "\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88",
       "\x1b[38;2;0;255;255m\xe2\x96\x88\x1b[0m"
       "\x1b[38;2;0;191;255m\xe2\x96\x88\x1b[0m"
       "\x1b[38;2;0;128;255m\xe2\x96\x88\x1b[0m"},
      {"a bad byte is one replacement character",
       "a\xff"
       "b",
       expected::kBannerBadByte},
      {"a cut sequence is one replacement character a byte",
       "a\xe2\x82"
       "b",
       "\x1b[38;2;0;255;255ma\x1b[0m"
       "\x1b[38;2;0;85;255m\xef\xbf\xbd\x1b[0m"
       "\x1b[38;2;43;0;213m\xef\xbf\xbd\x1b[0m"
       "\x1b[38;2;128;0;128mb\x1b[0m"},
  };
  const gradient::Gradient grad = banner();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grad.Apply(c.text), c.want);
  }
}

TEST(Apply, LeavesTextWithAtMostOneNonSpaceByteUnchanged) {
  // With a single non-space byte the step would be one divided by zero, so such texts come back as
  // they are, without any sequence. That holds for "\xff" too: it stays a raw byte here, while in
  // a longer text it becomes the replacement character.
  const std::string_view cases[] = {"", " ", "   ", "x", "  x ", "\xff"};
  const gradient::Gradient grad = banner();
  for (const std::string_view text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(grad.Apply(text), text);
  }
}

// The position is a running sum of 1/36, which passes just above 0.25 and
// 0.75 where a position recomputed as k/36 would hit them exactly
// ("#0080ff", "#4000c0").
TEST(Apply, CarriesThePositionByRepeatedAddition) {
  // The 37 characters give the step 1/36. The letter j comes after nine additions and gets green
  // 127 where exactly 0.25 would give 128; B comes after 27 and gets blue 191 where exactly 0.75
  // would give 192.
  const std::string want =
      "\x1b[38;2;0;255;255ma\x1b[0m"
      "\x1b[38;2;0;241;255mb\x1b[0m"
      "\x1b[38;2;0;227;255mc\x1b[0m"
      "\x1b[38;2;0;213;255md\x1b[0m"
      "\x1b[38;2;0;198;255me\x1b[0m"
      "\x1b[38;2;0;184;255mf\x1b[0m"
      "\x1b[38;2;0;170;255mg\x1b[0m"
      "\x1b[38;2;0;156;255mh\x1b[0m"
      "\x1b[38;2;0;142;255mi\x1b[0m"
      "\x1b[38;2;0;127;255mj\x1b[0m"
      "\x1b[38;2;0;113;255mk\x1b[0m"
      "\x1b[38;2;0;99;255ml\x1b[0m"
      "\x1b[38;2;0;85;255mm\x1b[0m"
      "\x1b[38;2;0;71;255mn\x1b[0m"
      "\x1b[38;2;0;57;255mo\x1b[0m"
      "\x1b[38;2;0;42;255mp\x1b[0m"
      "\x1b[38;2;0;28;255mq\x1b[0m"
      "\x1b[38;2;0;14;255mr\x1b[0m"
      "\x1b[38;2;0;0;255ms\x1b[0m"
      "\x1b[38;2;7;0;248mt\x1b[0m"
      "\x1b[38;2;14;0;241mu\x1b[0m"
      "\x1b[38;2;21;0;234mv\x1b[0m"
      "\x1b[38;2;28;0;227mw\x1b[0m"
      "\x1b[38;2;36;0;220mx\x1b[0m"
      "\x1b[38;2;43;0;213my\x1b[0m"
      "\x1b[38;2;50;0;206mz\x1b[0m"
      "\x1b[38;2;57;0;199mA\x1b[0m"
      "\x1b[38;2;64;0;191mB\x1b[0m"
      "\x1b[38;2;71;0;184mC\x1b[0m"
      "\x1b[38;2;78;0;177mD\x1b[0m"
      "\x1b[38;2;85;0;170mE\x1b[0m"
      "\x1b[38;2;92;0;163mF\x1b[0m"
      "\x1b[38;2;100;0;156mG\x1b[0m"
      "\x1b[38;2;107;0;149mH\x1b[0m"
      "\x1b[38;2;114;0;142mI\x1b[0m"
      "\x1b[38;2;121;0;135mJ\x1b[0m"
      "\x1b[38;2;128;0;128mK\x1b[0m";
  EXPECT_EQ(banner().Apply("abcdefghijklmnopqrstuvwxyzABCDEFGHIJK"), want);
}

TEST(Apply, PutsStyleWordsBeforeTheColorWord) {
  struct Case {
    std::vector<std::string> styles;
    std::string_view want;
  };
  // Words become codes in the order given, all ahead of the colour: bold is 1, underline is 4 and
  // the black background is 48;2;0;0;0.
  const Case cases[] = {
      {{"bold"},
       "\x1b[1;38;2;0;255;255ma\x1b[0m"
       "\x1b[1;38;2;128;0;128mb\x1b[0m"},
      {{"underline", "bg#000000"},
       "\x1b[4;48;2;0;0;0;38;2;0;255;255ma\x1b[0m"
       "\x1b[4;48;2;0;0;0;38;2;128;0;128mb\x1b[0m"},
      // An empty style word gives one more empty word, which adds nothing.
      {{""}, expected::kBannerAb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    const gradient::Gradient grad{banner().gradient, c.styles};
    EXPECT_EQ(grad.Apply("ab"), c.want);
  }
}

TEST(Apply, ParsesTheStyleTextAfreshForEveryCharacter) {
  // "#zz" is no valid colour word, and parsing it writes a line to standard output. That makes the
  // number of parses visible.
  const gradient::Gradient grad{banner().gradient, {"#zz"}};
  std::string colored;
  // The lambda keeps the returned text in `colored`, so the capture holds only what was written
  // while Apply ran.
  const std::string out =
      testsupport::CaptureStdout([&] { colored = grad.Apply("ab"); });
  // Two characters, two lines: parsing the styles once for the whole text would write a single
  // one.
  EXPECT_EQ(out, std::string(expected::kBadColorWordLine) +
                     expected::kBadColorWordLine);
  // The bad word adds no code, so the text looks as it does without styles.
  EXPECT_EQ(colored, expected::kBannerAb);
}

TEST(ApplyGradient, TakesTheGradientAndStylesItIsGiven) {
  color::LinearGradientBuilder builder;
  constexpr std::string_view kNames[] = {"black", "white"};
  auto [grad, err] = builder.HtmlColors(kNames).Build();
  ASSERT_TRUE(err.ok()) << err.message;
  // The three letters sit at 0, 0.5 and 1. Halfway from black to white each component is 127.5,
  // which rounds up to 128.
  EXPECT_EQ(gradient::applyGradient("abc", grad, {"i"}),
            "\x1b[3;38;2;0;0;0ma\x1b[0m"
            "\x1b[3;38;2;128;128;128mb\x1b[0m"
            "\x1b[3;38;2;255;255;255mc\x1b[0m");
}

TEST(Print, WritesTheColoredTextAndNothingElse) {
  struct Case {
    std::string_view text;
    std::string_view out;
  };
  // The line feed in the first output belongs to the text and is coloured with it; the other two
  // cases show that Print adds none of its own.
  const Case cases[] = {
      {"ab c\n", expected::kBannerAbSpaceC},
      {"x", "x"},
      {"", ""},
  };
  const gradient::Gradient grad = banner();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(testsupport::CaptureStdout([&] { grad.Print(c.text); }), c.out);
  }
}

TEST(NewGradient, ReportsNamesThatAreNoColors) {
  constexpr std::string_view kNames[] = {"cyan", "nope", "purple"};
  auto [grad, err] = gradient::NewGradient(kNames);
  EXPECT_FALSE(err.ok());
  EXPECT_EQ(err.message, "not a colour name: \"nope\"");
  // One bad name among good ones fails the whole build: no stops are kept for "cyan" or "purple".
  EXPECT_TRUE(grad.gradient.stops.empty());
  EXPECT_TRUE(grad.styles.empty());
  // What comes back is still safe to use: every character is black.
  EXPECT_EQ(grad.Apply("ab"),
            "\x1b[38;2;0;0;0ma\x1b[0m"
            "\x1b[38;2;0;0;0mb\x1b[0m");
}

}  // namespace
