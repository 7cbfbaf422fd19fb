/*
 * Checks how a string of style words turns into numeric terminal codes and how text is wrapped in
 * them. GetStyles splits the string at spaces and appends the codes of each word in order; Style
 * puts those codes in an opening sequence before the text and a reset after it. A color word that
 * cannot be decoded adds no codes but prints a line, which is why expectStyles captures standard
 * output beside the returned codes.
 */
#include "internal/styles/styles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/capture.h"
#include "tests/support/expected_output.h"

namespace {

using Codes = std::vector<std::uint64_t>;

// Checks that `styleText` gives `codes` and writes `out` to standard output.
void expectStyles(std::string_view styleText, const Codes& codes,
                  std::string_view out) {
  SCOPED_TRACE(styleText);
  Codes got;
  // The codes are compared only after the capture ends, because GoogleTest reports failures on
  // standard output and they would land in `written`.
  const std::string written =
      testsupport::CaptureStdout([&] { got = styles::GetStyles(styleText); });
  EXPECT_EQ(got, codes);
  EXPECT_EQ(written, out);
}

TEST(GetStyles, WordsBecomeCodes) {
  struct Case {
    std::string_view styleText;
    Codes codes;
  };
  // Only spaces separate words and case counts, so "bold\tred" is one unknown word. Hex colors
  // give 38, or 48 after bg, then 2 and the channels: bg#12345678 splits into 0x1234, 0x56 and
  // 0x78, hence 4660, 86, 120.
  const Case cases[] = {
      {"", {}},
      {"bold red", {1, 31}},
      {"b i u s", {1, 3, 4, 9}},
      {"bold bold", {1, 1}},
      {"reset", {0}},
      {"BOLD", {}},
      {"Red", {}},
      {"foo", {}},
      {"bold\tred", {}},
      {"  bold  red ", {1, 31}},
      {"bg.red", {41}},
      {" #00ffff", {38, 2, 0, 255, 255}},
      {"bg#ff8000", {48, 2, 255, 128, 0}},
      {"#FF00aa bg#000000 bold", {38, 2, 255, 0, 170, 48, 2, 0, 0, 0, 1}},
      {"#1234567", {38, 2, 291, 69, 103}},
      {"#ffffffff", {38, 2, 65535, 255, 255}},
      {"bg#12345678", {48, 2, 4660, 86, 120}},
      {"#fff", {38, 2, 0, 15, 255}},
      {"#ab", {38, 2, 0, 0, 171}},
      {"#01", {38, 2, 0, 0, 1}},
      {"#00000000ff", {38, 2, 0, 0, 255}},
      // Words shorter than three bytes are only looked up, never decoded.
      {"#", {}},
      {"#f", {}},
      {"bg", {}},
      {"ab", {}},
  };
  for (const Case& c : cases) expectStyles(c.styleText, c.codes, "");
}

TEST(GetStyles, EveryTableWordHasItsCode) {
  const Codes codes = styles::GetStyles(
      "reset none bold b gray italic i underline u blink inverted "
      "strikethrough s black bg.black red bg.red green bg.green yellow "
      "bg.yellow blue bg.blue magenta bg.magenta cyan bg.cyan white bg.white");
  // Codes stand in the order of the words above, and synonyms repeat theirs: reset and none give
  // 0, 0, bold and b give 1, 1.
  const Codes expected = {0,  0,  1,  1,  2,  3,  3,  4,  4,  5,
                          7,  9,  9,  30, 40, 31, 41, 32, 42, 33,
                          43, 34, 44, 35, 45, 36, 46, 37, 47};
  EXPECT_EQ(codes, expected);

  // Words next to the table's give nothing: other spellings, background
  // forms of styles that have none, and prefixes and extensions of words.
  for (std::string_view word :
       {"grey", "purple", "bright", "bg.bold", "bg.reset", "bg.gray", "bg.",
        "bg.Red", "underlined", "strike", "blac", "bolds", "n", "x"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(styles::GetStyles(word), Codes{});
  }
}

TEST(GetStyles, UnreadableColorWordsPrintAndAddNothing) {
  constexpr const char* kLine = expected::kBadColorWordLine;
  struct Case {
    std::string_view styleText;
    Codes codes;
    std::string out;
  };
  // A bad word is dropped alone: in the last case #zz and bg#q each print the line while bold and
  // #01 still give their codes. Cutting "xbg" from xbg#ff0000 leaves #ff0000, whose # is no
  // hexadecimal digit.
  const Case cases[] = {
      {"#zz", {}, kLine},
      {"#100000000", {}, kLine},
      {"#0x12", {}, kLine},
      {"#-12", {}, kLine},
      {"#+12", {}, kLine},
      {"bg#", {}, kLine},
      // The first three bytes go wherever "bg#" stands.
      {"xbg#ff0000", {}, kLine},
      {"xxbg#ff", {}, kLine},
      {"#zz bold #01 bg#q", {1, 38, 2, 0, 0, 1}, std::string(kLine) + kLine},
  };
  for (const Case& c : cases) expectStyles(c.styleText, c.codes, c.out);
}

TEST(Style, WrapsTextInTheCodesOfTheStyleText) {
  struct Case {
    std::string_view s;
    std::string_view styleText;
    std::string_view want;
  };
  // With no codes the opening is still written, as ESC [ m, and the reset follows even empty text.
  const Case cases[] = {
      {"x", "", "\x1b[mx\x1b[0m"},
      {"", "", "\x1b[m\x1b[0m"},
      {"x", "bold red", "\x1b[1;31mx\x1b[0m"},
      {"x", " #00ffff", "\x1b[38;2;0;255;255mx\x1b[0m"},
      {"\xe2\x96\x88", "bg#ff8000 u",
       "\x1b[48;2;255;128;0;4m\xe2\x96\x88\x1b[0m"},
      {"x", "#ffffffff", "\x1b[38;2;65535;255;255mx\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.styleText);
    EXPECT_EQ(styles::Style(c.s, c.styleText), c.want);
  }
}

TEST(Style, DiagnosticGoesOutBeforeTheStyledText) {
  std::string styled;
  const std::string out = testsupport::CaptureStdout(
      [&] { styled = styles::Style("x", "#zz bold"); });
  EXPECT_EQ(out, expected::kBadColorWordLine);
  EXPECT_EQ(styled, "\x1b[1mx\x1b[0m");
}

}  // namespace
