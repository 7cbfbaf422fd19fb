// The fast path of applyGradient against the general one: both must
// give the same bytes for every text, gradient and step.

#include "gradient/coloredRuns.h"

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gradient/gradient.h"
#include "gtest/gtest.h"
#include "internal/color/linearGradient.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Pieces that random texts are made of: ASCII, the banner's blocks and box
// drawing, characters of two and four bytes, the lead bytes the fast path
// leaves to the decoder (E0, ED, F0, F4), and bad bytes of every kind.
constexpr std::string_view kPieces[] = {
    "a",
    "#",
    " ",
    "   ",
    "\n",
    "\t",
    "\xe2\x96\x88",      // U+2588 full block
    "\xe2\x95\x94",      // U+2554 box drawing
    "\xef\xbf\xbd",      // U+FFFD itself
    "\xc3\xa9",          // U+00E9
    "\xe0\xa4\x85",      // U+0905, lead E0
    "\xed\x9f\xbf",      // U+D7FF, lead ED
    "\xf0\x9f\x98\x80",  // U+1F600
    "\xf4\x8f\xbf\xbf",  // U+10FFFF
    "\xe0\x80\xaf",      // overlong
    "\xed\xa0\x80",      // surrogate
    "\xf4\x90\x80\x80",  // above U+10FFFF
    "\xe2\x96",          // cut short
    "\xe2",              // lead alone
    "\x80",              // stray continuation
    "\xbf\xbf",
    "\xc0\xaf",
    "\xff",
    "\xf5",
};

std::string randomText(std::mt19937_64& random, std::size_t pieces) {
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
  std::string text;
  for (std::size_t k = 0; k < pieces; ++k) text += kPieces[pick(random)];
  return text;
}

color::LinearGradient built(const std::vector<std::string_view>& names) {
  color::LinearGradientBuilder builder;
  auto [grad, err] = builder.HtmlColors(names).Build();
  EXPECT_TRUE(err.ok()) << err.message;
  return grad;
}

// The gradients both paths are compared on: the banner's, others from the
// builder, and hand-made ones whose stops or colours Build never makes
// (none, one, repeated or unordered positions, colours beyond 0 to 1).
std::vector<color::LinearGradient> gradients() {
  std::vector<color::LinearGradient> all = {
      built({"cyan", "blue", "purple"}),
      built({"black", "white"}),
      built({"red", "yellow", "lime", "aqua", "blue", "fuchsia", "red"}),
      color::LinearGradient{},
      color::LinearGradient{{{{0.2, 0.4, 0.6}, 0.5}}},
      color::LinearGradient{
          {{{0, 0, 0}, 0}, {{1, 1, 1}, 0.5}, {{0, 1, 0}, 0.5}, {{1, 0, 1}, 1}}},
      color::LinearGradient{{{{0, 0, 0}, 0.75}, {{1, 1, 1}, 0.25}}},
      color::LinearGradient{
          {{{0, 0, 0}, 0.2}, {{1, 1, 1}, kNaN}, {{0, 0, 1}, 1}}},
      color::LinearGradient{{{{-0.5, 2, kNaN}, 0}, {{1.5, -1, kInf}, 1}}},
      // Two stops at the first position: before it the colour is the first
      // stop's, at it the pair of no width gives none (0/0), so the first
      // colour holds only up to the last position below it.
      color::LinearGradient{
          {{{1, 1, 1}, 0.25}, {{1, 1, 1}, 0.25}, {{0, 0, 1}, 1}}},
      // A position that is no number hides a pair from At until the
      // positions pass the pair behind it.
      color::LinearGradient{{{{0, 0, 0}, 0},
                             {{1, 0, 0}, kNaN},
                             {{0, 1, 0}, 0.35},
                             {{0, 0, 1}, 0.6},
                             {{1, 1, 0}, 0.1},
                             {{0, 1, 1}, 0.4},
                             {{1, 1, 1}, 1}}},
  };
  return all;
}

// The steps: those applyGradient makes for short and long texts, and some
// that it never makes.
const double kSteps[] = {1.0,  1.0 / 3, 1.0 / 36, 1.0 / 1000, 1.0 / 1024,
                         1e-7, 0.37,    3.0,      0.0,        -0.25,
                         kInf, kNaN,    5e-324};

// Checks that both paths give the same bytes for `text` on gradient number
// `g` of `grads` with the step `diff`; a difference is a fatal failure.
void expectSamePaths(const std::string& text,
                     const std::vector<color::LinearGradient>& grads,
                     std::size_t g, double diff) {
  SCOPED_TRACE(testing::Message() << "gradient " << g << ", step " << diff
                                  << ", text of " << text.size() << " bytes");
  ASSERT_EQ(gradient::applyColoredRuns(text, grads[g], diff),
            gradient::applyStyleTexts(text, grads[g], {}, diff));
}

TEST(ApplyColoredRuns, MatchesTheGeneralPathOnRandomTexts) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<std::size_t> length(0, 300);
  const std::vector<color::LinearGradient> grads = gradients();
  for (std::size_t g = 0; g < grads.size(); ++g) {
    for (const double diff : kSteps) {
      for (int round = 0; round < 4; ++round) {
        const std::string text = randomText(random, length(random));
        ASSERT_NO_FATAL_FAILURE(expectSamePaths(text, grads, g, diff));
      }
    }
  }
}

TEST(ApplyColoredRuns, MatchesTheGeneralPathOnSpecialTexts) {
  const std::string specials[] = {
      "",
      " ",
      std::string(700, ' '),
      "x",
      "\xff",
      "\xe2\x96\x88",
      "a\xe2\x96",
      "\xe2\x96\x88\xe2\x96\x88\xe2\x96",
      std::string(999, '\x80'),
      // Stray continuation bytes are characters of their own that no lead
      // byte counts, and these have them after the last character a count
      // of lead bytes promises.
      std::string(1000, 'a') + std::string(1000, '\xbf'),
      [] {
        std::string overlongs;
        for (int k = 0; k < 400; ++k) overlongs += "\xe0\x80\x80\xe2\x96\x88";
        return overlongs;
      }(),
  };
  const std::vector<color::LinearGradient> grads = gradients();
  for (const std::string& text : specials) {
    for (std::size_t g = 0; g < grads.size(); ++g) {
      for (const double diff : kSteps) {
        ASSERT_NO_FATAL_FAILURE(expectSamePaths(text, grads, g, diff));
      }
    }
  }
}

// Long texts take the banner's path through many runs of one colour and the
// changes between them, with the step applyGradient gives them. White, at
// the stop between silver and black, is the peak of every component, so
// just past the stop the colours from just before it recur: a search for how
// far a colour reaches that looked past the stop would find its bytes again
// there and skip the white between.
TEST(ApplyColoredRuns, MatchesTheGeneralPathOnLongTexts) {
  std::mt19937_64 random(7);
  const color::LinearGradient grads[] = {built({"cyan", "blue", "purple"}),
                                         built({"black", "white"}),
                                         built({"silver", "white", "black"})};
  for (const std::size_t pieces : {5000, 40000}) {
    const std::string text = randomText(random, pieces);
    for (const color::LinearGradient& grad : grads) {
      SCOPED_TRACE(text.size());
      EXPECT_EQ(gradient::applyGradient(text, grad, {}),
                gradient::applyGradient(text, grad, {""}))
          << "a lone empty style word gives the same style text, through "
             "the general path";
    }
  }
}

// Where the fast path changes its way of working: at the step from which it
// searches how far a colour holds (the banner's first stretch, 0.5 wide,
// changes its bytes 255 times, so from steps below 0.5 / 510 on), just
// either side of it, at steps that land positions exactly on a stop or on
// the value where a byte turns, and at steps whose sums round as ties; over
// texts long enough for many runs and for positions past 1.
TEST(ApplyColoredRuns, MatchesTheGeneralPathWhereTheSearchStartsAndRunsEnd) {
  const color::LinearGradient grads[] = {built({"cyan", "blue", "purple"}),
                                         built({"black", "white"})};
  const double threshold = 0.5 / 510;
  const double steps[] = {
      threshold, threshold * (1 + 1e-15), threshold * (1 - 1e-15), 1.0 / 1020,
      1.0 / 1019, 1.0 / 1021, 1.0 / 2048, 1.0 / 255, 0.5 / 255 / 4, 1.0 / 510,
      // Sums that fall exactly between two doubles, from
      // 1/4 and from 1/2 on, where the steps alternate.
      0x1p-10 + 0x1p-55, 0x1p-10 + 0x1p-54};
  std::mt19937_64 random(25);
  for (const std::size_t pieces : {600, 3000}) {
    const std::string text = randomText(random, pieces);
    const std::string ascii(pieces, 'a');
    for (std::size_t g = 0; g < std::size(grads); ++g) {
      for (const double diff : steps) {
        SCOPED_TRACE(testing::Message() << "gradient " << g << ", step " << diff
                                        << ", " << pieces);
        ASSERT_EQ(gradient::applyColoredRuns(text, grads[g], diff),
                  gradient::applyStyleTexts(text, grads[g], {}, diff));
        ASSERT_EQ(gradient::applyColoredRuns(ascii, grads[g], diff),
                  gradient::applyStyleTexts(ascii, grads[g], {}, diff));
      }
    }
  }
}

// The output is written into memory of exactly its size, which the
// fixed-size copies of the last character's pieces reach past, so texts
// whose output ends exactly at a multiple of a power of two (a page, the
// sizes an allocator rounds to), and a byte either side of it, are compared
// too. Turning a one-byte character into a
// two-byte one keeps every colour and adds one byte, which hits each size.
TEST(ApplyColoredRuns, MatchesTheGeneralPathAtOutputSizesOfPowersOfTwo) {
  const color::LinearGradient grad = built({"cyan", "blue", "purple"});
  for (const std::size_t power :
       {std::size_t{1} << 10, std::size_t{1} << 12, std::size_t{1} << 16}) {
    for (const std::size_t want : {power - 1, power, power + 1, 2 * power}) {
      SCOPED_TRACE(want);
      // The most one-byte characters whose output fits in `want`, at the
      // step that applyGradient gives a text of that many.
      std::string text;
      const auto sizeOf = [&](const std::string& t) {
        return gradient::applyStyleTexts(t, grad, {}, 1.0 / 4000).size();
      };
      std::size_t low = 1;
      std::size_t high = want;
      while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (sizeOf(std::string(mid, 'a')) <= want) {
          low = mid;
        } else {
          high = mid - 1;
        }
      }
      text.assign(low, 'a');
      const std::size_t missing = want - sizeOf(text);
      ASSERT_LE(missing, text.size());
      for (std::size_t k = 0; k < missing; ++k) {
        text.replace(2 * k, 1, "\xc3\xa9");
      }
      const std::string general =
          gradient::applyStyleTexts(text, grad, {}, 1.0 / 4000);
      ASSERT_EQ(general.size(), want);
      ASSERT_EQ(gradient::applyColoredRuns(text, grad, 1.0 / 4000), general);
    }
  }
}

// Bad bytes in an otherwise well-formed banner: the output grows past what a
// count of lead bytes promises (U+FFFD is longer than the byte it stands
// for, and a stray continuation byte is a character of its own that shifts
// every colour after it), at the start, at the end and all through the text,
// with few of them and with many.
TEST(ApplyColoredRuns, MatchesTheGeneralPathOnBannersWithBadBytes) {
  const color::LinearGradient grad = built({"cyan", "blue", "purple"});
  std::string banner;
  while (banner.size() < 6000) {
    banner += "\xe2\x96\x88\xe2\x96\x88  \xe2\x95\x94\xe2\x95\x90 ab\n";
  }
  // Every cut inside the multi-byte characters of a few kinds, at the end
  // and at the start.
  const std::string_view characters[] = {
      "\xe2\x96\x88", "\xc3\xa9",     "\xf0\x9f\x98\x80",
      "\xe0\xa4\x85", "\xed\x9f\xbf", "\xf4\x8f\xbf\xbf"};
  std::vector<std::string> texts;
  for (const std::string_view c : characters) {
    for (std::size_t cut = 1; cut < c.size(); ++cut) {
      texts.push_back(banner + std::string(c.substr(0, cut)));
      texts.push_back(std::string(c.substr(cut)) + banner);
      texts.push_back(banner.substr(0, 3000) + std::string(c.substr(0, cut)) +
                      banner.substr(3000));
    }
  }
  // One bad byte of each kind every `every` bytes, in place of a byte of
  // the banner: bytes F5 to FF, C0 and C1, stray continuation bytes, and
  // the first bytes of overlongs, surrogates and sequences above U+10FFFF.
  const std::string_view bad[] = {
      "\xf5",     "\xff",     "\xc0",     "\xc1\xbf", "\x80",
      "\xbf\xbf", "\xe0\x80", "\xed\xa0", "\xf0\x8f", "\xf4\x90"};
  for (const std::string_view b : bad) {
    for (const std::size_t every : {7, 1000}) {
      std::string text = banner;
      for (std::size_t at = 0; at + b.size() <= text.size(); at += every) {
        text.replace(at, b.size(), b);
      }
      texts.push_back(std::move(text));
    }
  }
  // Latin-1 throughout: letters above 7F alone, before ASCII.
  std::string latin1;
  while (latin1.size() < 6000)
    latin1 +=
        "K\xf8"
        "benhavn \xe9t\xe9 \xdb\xdb\xdb\n";
  texts.push_back(latin1);
  for (const std::string& text : texts) {
    const double diff = 1.0 / static_cast<double>(text.size());
    ASSERT_NO_FATAL_FAILURE(expectSamePaths(text, {grad}, 0, diff));
  }
}

}  // namespace
