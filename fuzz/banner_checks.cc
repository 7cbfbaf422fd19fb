// The checks of the banner target: the coloured text is one escape sequence
// per character, in the colours of the banner's gradient, written whole.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks.h"
#include "gradient/gradient.h"
#include "gradient/gradientBuilder.h"
#include "internal/color/names.h"
#include "osint/osint.h"
#include "tests/support/write_seam.h"

namespace fuzz {

namespace {

// The well-formed UTF-8 sequences by their first two bytes (the ranges of
// the Unicode standard's table of well-formed byte sequences).
struct Sequence {
  unsigned char firstLow, firstHigh, secondLow, secondHigh;
  size_t size;
};

constexpr Sequence kSequences[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// Returns the length of the well-formed sequence at the start of `s`, or 0
// when its first byte starts none.
size_t wellFormedLength(std::string_view s) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  if (byte(0) < 0x80) return 1;
  for (const Sequence& seq : kSequences) {
    if (byte(0) < seq.firstLow || byte(0) > seq.firstHigh) continue;
    if (s.size() < seq.size) return 0;
    if (byte(1) < seq.secondLow || byte(1) > seq.secondHigh) return 0;
    for (size_t k = 2; k < seq.size; ++k) {
      if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    }
    return seq.size;
  }
  return 0;
}

// Reads a decimal colour component without leading zeros, at most 255.
bool readComponent(std::string_view out, size_t& pos, int& value) {
  const size_t start = pos;
  value = 0;
  while (pos < out.size() && out[pos] >= '0' && out[pos] <= '9' &&
         pos - start < 3) {
    value = value * 10 + (out[pos] - '0');
    ++pos;
  }
  const size_t digits = pos - start;
  return digits > 0 && (digits == 1 || out[start] != '0') && value <= 255;
}

bool readText(std::string_view out, size_t& pos, std::string_view text) {
  if (out.substr(pos, text.size()) != text) return false;
  pos += text.size();
  return true;
}

// A colour as the bytes of its colour word.
struct Color {
  int red, green, blue;
};

// How far a component may lie from the straight line between two stops: the
// rounding to a byte, and far more than the position, a sum of steps rather
// than k / max, ever moves it.
constexpr double kComponentMargin = 0.5 + 1e-6;

}  // namespace

std::string JudgeBanner(std::string_view input, std::string_view out) {
  const size_t nonSpace = static_cast<size_t>(
      input.size() - std::count(input.begin(), input.end(), ' '));
  if (nonSpace <= 1) {
    if (out != input) return "a text of one non-space byte was changed";
    return "";
  }

  // The stops of the banner's gradient, evenly spaced from 0 to 1.
  std::vector<Color> stops;
  for (std::string_view name : osint::kBannerColors) {
    const std::optional<color::Color> c = color::ColorFromName(name);
    if (!c) return "the banner's colour " + Shown(name) + " is no colour name";
    stops.push_back({static_cast<int>(std::lround(c->red * 255)),
                     static_cast<int>(std::lround(c->green * 255)),
                     static_cast<int>(std::lround(c->blue * 255))});
  }
  if (stops.size() < 2) return "the banner has fewer than two colours";
  const double pairs = static_cast<double>(stops.size() - 1);

  // Position of character k is k / max, max being the non-space bytes less
  // one.
  const double max = static_cast<double>(nonSpace - 1);
  size_t pos = 0;
  size_t in = 0;
  for (size_t k = 0; in < input.size(); ++k) {
    const size_t length = wellFormedLength(input.substr(in));
    const std::string_view character = length == 0
                                           ? std::string_view("\xef\xbf\xbd")
                                           : input.substr(in, length);
    in += length == 0 ? 1 : length;

    Color color;
    const size_t start = pos;
    if (!readText(out, pos, "\x1b[38;2;") ||
        !readComponent(out, pos, color.red) || !readText(out, pos, ";") ||
        !readComponent(out, pos, color.green) || !readText(out, pos, ";") ||
        !readComponent(out, pos, color.blue) || !readText(out, pos, "m") ||
        !readText(out, pos, character) || !readText(out, pos, "\x1b[0m")) {
      return "character " + std::to_string(k) + " " + Shown(character) +
             " is not in one colour sequence at " +
             Shown(out.substr(start, 40));
    }
    const std::string at = " at character " + std::to_string(k);
    const auto same = [](const Color& a, const Color& b) {
      return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    const double t = static_cast<double>(k) / max;
    if (k == 0) {
      if (!same(color, stops.front())) return "not the first colour" + at;
      continue;
    }
    if (t > 1.0 + 1e-9) {
      if (!same(color, stops.back())) return "not the last colour" + at;
      continue;
    }
    // The pair of stops around t, and how far t is from the first to the
    // second.
    const double scaled = t * pairs;
    const size_t pair = std::min(static_cast<size_t>(scaled), stops.size() - 2);
    const double u = scaled - static_cast<double>(pair);
    const Color& a = stops[pair];
    const Color& b = stops[pair + 1];
    const auto near = [&](int byte, int from, int to) {
      return std::abs(byte - (from + (to - from) * u)) <= kComponentMargin;
    };
    if (!near(color.red, a.red, b.red) ||
        !near(color.green, a.green, b.green) ||
        !near(color.blue, a.blue, b.blue)) {
      return "not the colour of the gradient" + at;
    }
  }
  if (pos != out.size()) return "bytes after the last character";
  return "";
}

std::string CheckBanner(std::string_view input) {
  auto [grad, error] = gradient::NewGradient(osint::kBannerColors);
  if (!error.ok()) return "the banner's colour names failed: " + error.message;
  testsupport::Written printed;
  std::string out;
  {
    testsupport::WriteSeam capture;
    out = grad.Apply(input);
    if (!capture.written().out.empty()) return "Apply wrote to stdout";
    grad.Print(input);
    printed = capture.written();
  }
  if (printed.out != out || printed.err != "" || printed.otherWrites != 0 ||
      printed.outWrites != (out.empty() ? 0 : 1)) {
    return "Print did not write what Apply returns, in one write";
  }

  return JudgeBanner(input, out);
}

}  // namespace fuzz
