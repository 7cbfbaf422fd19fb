// A character becomes the opening sequence of its colour, the character
// (U+FFFD for a bad byte) and the closing sequence, and the opening depends
// only on the three colour bytes at the character's position. A first pass
// counts the characters and takes their colours as runs of one colour,
// which give the exact size of the output; a second writes the runs, making
// each opening once. The positions are those that one double addition per
// character gives, as on the general path, found in whole steps where that
// is exact (gradient/positions.h), and each colour is taken from the
// stretch of the gradient that holds it.

#include "gradient/colorWords.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "gradient/positions.h"
#include "internal/color/hex.h"
#include "internal/styles/applyStyles.h"
#include "internal/sys/buffer.h"
#include "internal/text/countBytes.h"
#include "internal/text/utf8.h"

namespace gradient {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Returns the double next to the finite `x`, above or below it, from its
// bits: std::nextafter would load the maths library at every start where
// the C library is linked dynamically.
double nextTo(double x, bool above) {
  if (x == 0) return above ? 5e-324 : -5e-324;
  const auto bits = std::bit_cast<std::uint64_t>(x);
  return std::bit_cast<double>((x > 0) == above ? bits + 1 : bits - 1);
}

std::uint32_t bytesOf(const color::Color& c) {
  return std::uint32_t{color::ComponentByte(c.red)} << 16 |
         std::uint32_t{color::ComponentByte(c.green)} << 8 |
         color::ComponentByte(c.blue);
}

// Positions lo to hi (both included) whose colour At gives by one rule: each
// component is base + delta * u with u = (t - start) / width, as Between
// computes it. The components whose bit in `varying` is clear are the same
// all over, their bytes in `fixed` (red in bits 16 to 23). Its bytes change
// `changes` times at most, the sum of 255 |delta| of the varying ones.
struct Stretch {
  double lo, hi;
  std::uint32_t fixed = 0;
  unsigned varying = 0;
  double start = 0, width = 1, changes = 0;
  double base[3] = {}, delta[3] = {};

  // Returns the colour bytes at `t`. REQUIRES: lo <= t <= hi.
  std::uint32_t bytesAt(double t) const {
    std::uint32_t rgb = fixed;
    if (varying == 0) return rgb;
    const double u = (t - start) / width;
    for (int c = 0; c < 3; ++c) {
      if (varying >> c & 1) {
        rgb |= std::uint32_t{color::ComponentByte(base[c] + delta[c] * u)}
               << (16 - 8 * c);
      }
    }
    return rgb;
  }
};

// Returns the stretch that holds `t`. Where the stops are not `ordered`
// (finite ascending positions), or t is no number, it holds t alone.
Stretch stretchAt(const color::LinearGradient& grad, bool ordered, double t) {
  const std::vector<color::ColorStop>& stops = grad.stops;
  const std::size_t k = ordered ? grad.PairAt(t) : grad.kNoPair;
  if (k == grad.kNoPair) {
    if (!ordered || t != t || stops.empty()) {
      return {.lo = t, .hi = t, .fixed = bytesOf(grad.At(t))};
    }
    if (t < stops.front().position) {
      return {.lo = -kInfinity,
              .hi = nextTo(stops.front().position, false),
              .fixed = bytesOf(stops.front().color)};
    }
    // After the last stop, or at a lone one.
    return {.lo = t, .hi = kInfinity, .fixed = bytesOf(grad.At(t))};
  }
  // Pair k holds the positions above stop k up to stop k + 1, the first pair
  // those from stop 0 on.
  const color::ColorStop& a = stops[k];
  const color::ColorStop& b = stops[k + 1];
  Stretch s{.lo = k == 0 ? a.position : nextTo(a.position, true),
            .hi = b.position,
            .start = a.position,
            .width = b.position - a.position};
  const double from[3] = {a.color.red, a.color.green, a.color.blue};
  const double to[3] = {b.color.red, b.color.green, b.color.blue};
  for (int c = 0; c < 3; ++c) {
    s.base[c] = from[c];
    s.delta[c] = to[c] - from[c];
    // A component that does not change adds delta * u = 0 to its base
    // wherever u is a number, as it is over a width above 0.
    if (s.delta[c] == 0 && s.width > 0 && s.width < kInfinity) {
      s.fixed |= std::uint32_t{color::ComponentByte(from[c])} << (16 - 8 * c);
    } else {
      s.varying |= 1u << c;
      s.changes += 255 * (s.delta[c] < 0 ? -s.delta[c] : s.delta[c]);
    }
  }
  return s;
}

// Returns a position from `t` on up to which every position has the bytes
// `rgb` that t has, estimated from where each varying byte turns and then
// checked; `t` itself where the check fails. Within a stretch every byte is
// a monotone function of the position (a difference, a division by the
// width, a product, a sum, the scaling and the cut, each monotone), so where
// the bytes at two positions agree, they agree at every one between them.
// Only growing positions (a step `diff` above 0) tell about the next ones,
// and only where colours hold for a few characters does the search pay; NaN
// elsewhere. REQUIRES: s.lo <= t <= s.hi and rgb == s.bytesAt(t).
[[gnu::noinline]] double holdsUntil(const Stretch& s, double t,
                                    std::uint32_t rgb, double diff) {
  if (!(diff > 0 && s.width > 2 * s.changes * diff)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double until = s.hi;
  for (int c = 0; c < 3; ++c) {
    const unsigned byte = rgb >> (16 - 8 * c) & 0xFF;
    // (int)(x * 255 + 0.5) turns from b to b + 1 at x = (b + 0.5) / 255, to
    // b - 1 below (b - 0.5) / 255; the estimate stops a little short.
    double edge;
    if ((s.varying >> c & 1) && s.delta[c] > 0 && byte < 255) {
      edge = (byte + 0.5 - 1e-6) / 255;
    } else if ((s.varying >> c & 1) && s.delta[c] < 0 && byte > 0) {
      edge = (byte - 0.5 + 1e-6) / 255;
    } else {
      continue;
    }
    const double turn = s.start + (edge - s.base[c]) / s.delta[c] * s.width;
    if (!(turn >= until)) until = turn;
  }
  return until >= t && s.bytesAt(until) == rgb ? until : t;
}

// Returns the size of the well-formed UTF-8 sequence at `at`, or 0 for a bad
// byte; `left` bytes of the text are there. REQUIRES: left > 0.
inline std::size_t sequenceSize(const char* at, std::size_t left) {
  const unsigned lead = static_cast<unsigned char>(at[0]);
  if (lead < 0x80) return 1;
  // The blocks and box drawing of banners: E1 to EC, EE or EF, whose second
  // byte has no range of its own, and two continuation bytes.
  std::uint16_t next;
  if (left >= 3 && lead - 0xE1 <= 0xEF - 0xE1 && lead != 0xED &&
      (std::memcpy(&next, at + 1, 2), (next & 0xC0C0) == 0x8080)) {
    return 3;
  }
  const std::size_t size = text::DecodeRune(std::string_view(at, left)).size;
  return size > 1 ? size : 0;
}

// A run of characters of one colour: its bytes above bit 40, how many
// characters it has below.
using Run = std::uint64_t;
constexpr int kCountBits = 40;
constexpr Run kCountMask = (Run{1} << kCountBits) - 1;

// How many characters a text has, and how many of them are bad bytes.
struct Census {
  std::size_t characters = 0;
  std::size_t bad = 0;
};

// Returns the census of a text in which every character is well formed:
// each has one byte that is not a continuation byte.
Census wellFormedCensus(std::string_view s) {
  return {.characters = text::CountBytes(
              s, [](unsigned char c) { return (c & 0xC0) != 0x80; })};
}

// Returns the census of any text, from its characters one by one.
Census exactCensus(std::string_view s) {
  Census census;
  for (const char *at = s.data(), *end = at + s.size(); at < end;) {
    const std::size_t size =
        sequenceSize(at, static_cast<std::size_t>(end - at));
    ++census.characters;
    census.bad += size == 0;
    at += size > 0 ? size : 1;
  }
  return census;
}

// Returns the colours of `characters` characters from position 0 on, each
// `diff` after the one before it, as runs of one colour.
std::vector<Run> runsOf(const color::LinearGradient& grad, double diff,
                        std::size_t characters) {
  const bool ordered = [&] {
    for (std::size_t k = 0; k < grad.stops.size(); ++k) {
      const double p = grad.stops[k].position;
      if (p - p != 0 || (k > 0 && !(grad.stops[k - 1].position <= p))) {
        return false;
      }
    }
    return true;
  }();
  std::vector<Run> runs;
  runs.reserve(512);                  // a banner's gradient, at a banner's size
  Stretch stretch{.lo = 1, .hi = 0};  // holds no position
  Run run = 0;
  for (Walk walk{0.0, 0}; walk.count < characters;) {
    const double t = walk.t;
    if (!(stretch.lo <= t && t <= stretch.hi)) {
      stretch = stretchAt(grad, ordered, t);
    }
    const std::uint32_t rgb = stretch.bytesAt(t);
    if (rgb != run >> kCountBits) {
      if (run != 0) runs.push_back(run);
      run = Run{rgb} << kCountBits;
    }
    // This character, and those after it up to the limit, where the bytes
    // hold; a NaN limit holds none.
    const double limit = holdsUntil(stretch, t, rgb, diff);
    const std::size_t from = walk.count;
    walk = {t + diff, from + 1};
    if (walk.t <= limit) walk = StepUpTo(walk, diff, limit, characters);
    run += walk.count - from;
  }
  if (run != 0) runs.push_back(run);
  return runs;
}

// Returns the size of the output of `s` in the colours of `runs`, which are
// those of the census.
std::size_t outputSize(std::string_view s, const std::vector<Run>& runs,
                       const Census& census) {
  // An opening is ESC "[38;2;" R ";" G ";" B "m": the digits and 10 bytes.
  const auto digits = [](Run run, int shift) {
    return Run{styles::kByteDigits[run >> (kCountBits + shift) & 0xFF].size};
  };
  std::size_t total = s.size() + 2 * census.bad;
  for (const Run run : runs) {
    total += (run & kCountMask) * (10 + digits(run, 16) + digits(run, 8) +
                                   digits(run, 0) + styles::kClosing.size());
  }
  return total;
}

// Room past the end of the output for the fixed-size copies of the last
// character's pieces, which the pieces after them overwrite elsewhere.
constexpr std::size_t kSlack = 32;

// Writes the characters of `s` in the colours of `runs`, which are those of
// the census, at `out`, which has room for outputSize and kSlack bytes.
// Returns the end, or null, with a part written that fits, where the text
// does not hold the census's characters or, with no bad byte counted, holds
// one.
char* writeRuns(std::string_view s, const std::vector<Run>& runs,
                const Census& census, char* out) {
  const char* const end = s.data() + s.size();
  const char* at = s.data();
  for (const Run run : runs) {
    const std::uint64_t codes[5] = {38, 2, run >> (kCountBits + 16) & 0xFF,
                                    run >> (kCountBits + 8) & 0xFF,
                                    run >> kCountBits & 0xFF};
    char opening[styles::OpeningRoom(5)];
    const std::size_t openingSize = static_cast<std::size_t>(
        styles::WriteOpening(std::span<const std::uint64_t, 5>(codes),
                             opening) -
        opening);
    for (Run count = run & kCountMask; count > 0; --count) {
      if (at == end) return nullptr;
      std::memcpy(out, opening, 24);
      out += openingSize;
      const std::size_t size =
          sequenceSize(at, static_cast<std::size_t>(end - at));
      if (size == 0) {
        if (census.bad == 0) return nullptr;
        std::memcpy(out, text::kReplacementBytes.data(), 3);
        out += 3;
        ++at;
      } else if (end - at >= 4) {
        std::memcpy(out, at, 4);  // the closing sequence overwrites the rest
        out += size;
        at += size;
      } else {
        for (const char* const next = at + size; at < next;) *out++ = *at++;
      }
      std::memcpy(out, styles::kClosing.data(), styles::kClosing.size());
      out += styles::kClosing.size();
    }
  }
  return at == end ? out : nullptr;
}

// Returns the output of `s` for its census, or empty bytes where the census
// does not hold.
ColoredBytes colorWordsFor(std::string_view s,
                           const color::LinearGradient& grad, double diff,
                           const Census& census) {
  const std::vector<Run> runs = runsOf(grad, diff, census.characters);
  const std::size_t size = outputSize(s, runs, census);
  ColoredBytes out{sys::NewBuffer(size + kSlack), size};
  const char* const written = writeRuns(s, runs, census, out.bytes.get());
  if (written == nullptr) return {};
  assert(written == out.bytes.get() + size);  // the first pass counts it all
  return out;
}

}  // namespace

ColoredBytes colorWords(std::string_view s, const color::LinearGradient& grad,
                        double diff) {
  // Banners are well formed, and their census takes only a count of bytes.
  // Where the second pass meets a bad byte or other characters than the
  // census had, the text is counted again one character at a time.
  ColoredBytes out = colorWordsFor(s, grad, diff, wellFormedCensus(s));
  if (out.bytes == nullptr) {
    out = colorWordsFor(s, grad, diff, exactCensus(s));
  }
  return out;
}

std::string applyColorWords(std::string_view s,
                            const color::LinearGradient& grad, double diff) {
  return std::string(colorWords(s, grad, diff).view());
}

}  // namespace gradient
