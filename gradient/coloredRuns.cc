// A character becomes the opening sequence of its colour, the character
// (U+FFFD for a bad byte) and the closing sequence, and the opening depends
// only on the three colour bytes at the character's position. A first pass
// counts the characters by their lead bytes and takes their colours as runs
// of one colour, which give the size of the output of a well-formed text; a
// second writes the runs, making each opening once. The positions are those
// that one double addition per character gives, as on the general path, found
// in whole steps where that is exact (gradient/positions.h), and each colour is
// taken from the stretch of the gradient that holds it.

#include "gradient/coloredRuns.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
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
    if (!ordered || std::isnan(t) || stops.empty()) {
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
double holdsUntil(const Stretch& s, double t, std::uint32_t rgb, double diff) {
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
  // Continuation bytes, and C2 to DF before a byte that is not one, as in
  // Latin-1 text, are bad without decoding.
  if (left < 2 || (static_cast<unsigned char>(at[1]) & 0xC0) != 0x80) return 0;
  const std::size_t size = text::DecodeRune(std::string_view(at, left)).size;
  return size > 1 ? size : 0;
}

// A run of characters of one colour, in 8 bytes: the 512 runs that the
// vector holds room for fill one 4 KiB page, where runs of 16 bytes cost a
// page fault more on every small banner. 2^40 characters are more than
// memory holds the output of.
struct Run {
  std::uint64_t rgb : 24;  // red in bits 16 to 23, green, blue
  std::uint64_t count : 40;
};

// Takes the colours of the characters from position 0 on, each `diff` after
// the one before it, as runs of one colour, as many characters at a time as
// asked for.
class RunMaker {
 public:
  RunMaker(const color::LinearGradient& grad, double diff)
      // Only gradients with finite ascending stops have stretches wider than
      // one position. NewGradient builds no others, but coloredRuns promises
      // the general path's bytes for any gradient (and the tests hold it to
      // that), so the others take the colour of each position from At, one
      // at a time: correct, and checked once per text.
      : grad_(grad), diff_(diff), ordered_([&] {
          for (std::size_t k = 0; k < grad.stops.size(); ++k) {
            const double p = grad.stops[k].position;
            if (!std::isfinite(p) ||
                (k > 0 && !(grad.stops[k - 1].position <= p))) {
              return false;
            }
          }
          return true;
        }()) {}

  // How many characters the runs made so far have.
  std::size_t characters() const { return walk_.count; }

  // Appends to `runs` the runs of the characters after those made so far,
  // up to `characters` in all. The first may have the colour of the last
  // one before it, which costs nothing more in the output: every character
  // has an opening sequence of its own.
  void AddUpTo(std::size_t characters, std::vector<Run>& runs) {
    // The run being made, unpacked.
    std::uint32_t runRgb = 0;
    std::size_t runCount = 0;
    const auto finishRun = [&] {
      if (runCount == 0) return;
      Run run;
      run.rgb = runRgb;
      run.count = runCount;
      runs.push_back(run);
    };
    while (walk_.count < characters) {
      const double t = walk_.t;
      if (!(stretch_.lo <= t && t <= stretch_.hi)) {
        stretch_ = stretchAt(grad_, ordered_, t);
      }
      const std::uint32_t rgb = stretch_.bytesAt(t);
      if (rgb != runRgb || runCount == 0) {
        finishRun();
        runRgb = rgb;
        runCount = 0;
      }
      // This character, and those after it up to the limit, where the bytes
      // hold; a NaN limit holds none.
      const double limit = holdsUntil(stretch_, t, rgb, diff_);
      const std::size_t from = walk_.count;
      walk_ = {t + diff_, from + 1};
      if (walk_.t <= limit) walk_ = StepUpTo(walk_, diff_, limit, characters);
      runCount += walk_.count - from;
    }
    finishRun();
  }

 private:
  const color::LinearGradient& grad_;
  const double diff_;
  const bool ordered_;
  Stretch stretch_{.lo = 1, .hi = 0};  // holds no position
  Walk walk_{0.0, 0};
};

// The closing sequence and the opening one, ESC "[38;2;" R ";" G ";" B "m":
// the digits and 10 bytes.
std::size_t sequencesSize(std::uint32_t rgb) {
  const auto digits = [rgb](int shift) {
    return styles::kByteDigits[rgb >> shift & 0xFF].size;
  };
  return 10 + digits(16) + digits(8) + digits(0) + styles::kClosing.size();
}

// Returns the size of the output of `s` in the colours of `runs` where they
// count all of its characters and none is a bad byte; with bad bytes the
// output is larger.
std::size_t wellFormedSize(std::string_view s, std::span<const Run> runs) {
  std::size_t total = s.size();
  for (const Run& run : runs) total += run.count * sequencesSize(run.rgb);
  return total;
}

// Room past the end of the output for the fixed-size copies of the last
// character's pieces, which the pieces after them overwrite elsewhere.
constexpr std::size_t kSlack = 32;

// The longest opening sequence, ESC "[38;2;255;255;255m", is 19 bytes; one
// copy of a fixed 24, three 8-byte moves, writes any of them without a
// branch or a loop on its size, and the character written after it
// overwrites the rest.
constexpr std::size_t kOpeningCopy = 24;
static_assert(kOpeningCopy >= 19 && kOpeningCopy <= kSlack);

// What a bad byte becomes after its opening sequence, and a byte of room, so
// that one copy of 8 bytes writes it.
constexpr std::array<char, 8> kReplacementAndClosing = [] {
  std::array<char, 8> bytes{};
  std::copy(text::kReplacementBytes.begin(), text::kReplacementBytes.end(),
            bytes.begin());
  std::copy(styles::kClosing.begin(), styles::kClosing.end(),
            bytes.begin() + text::kReplacementBytes.size());
  return bytes;
}();

// Writes the characters of a text, one run of one colour after the other,
// into a buffer that grows only where bad bytes make the output larger than
// promised. The output of a character is at most its bytes and its
// sequences, or 2 bytes more for a bad byte (U+FFFD is 3 bytes): room is
// promised for the first and, when the second comes, taken from what is to
// spare.
class RunWriter {
 public:
  RunWriter(std::string_view s, std::size_t promised)
      : at_(s.data()),
        end_(s.data() + s.size()),
        // From a megabyte on, an eighth more than promised, room that costs
        // no memory where it is never written (the allocation is a mapping
        // of its own): a bad byte's output, 20 bytes at least, is 2 more
        // than the 18 promised for it, so that only stray continuation
        // bytes past the counted characters make the buffer grow. Smaller
        // buffers share pages with the heap, where each page of room that
        // the allocator touches costs a fault, and a copy costs little:
        // they get room for a few bad bytes (a cut at the end, a stray one
        // at the start, one in every thousand bytes).
        buffer_(promised + spareFor(promised) + kSlack),
        out_(buffer_.data()),
        spare_(spareFor(promised)) {
    buffer_.Prefault(promised);
  }

  static std::size_t spareFor(std::size_t promised) {
    return promised >= std::size_t{1} << 20 ? promised / 8
                                            : 64 + promised / 256;
  }

  bool done() const { return at_ == end_; }
  std::string_view rest() const {
    return {at_, static_cast<std::size_t>(end_ - at_)};
  }

  // Makes room for `bytes` more of output.
  void Promise(std::size_t bytes) {
    if (spare_ < bytes) grow(bytes);
    spare_ -= bytes;
  }

  // Writes the next characters of the text, as many as `run` has, in its
  // colour, in the room promised for them. REQUIRES: the text has that many
  // characters left.
  void Write(const Run& run) {
    const std::uint64_t rgb = run.rgb;
    const std::uint64_t codes[5] = {38, 2, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF,
                                    rgb & 0xFF};
    char opening[styles::OpeningRoom(5)];
    const std::size_t openingSize = static_cast<std::size_t>(
        styles::WriteOpening(std::span<const std::uint64_t, 5>(codes),
                             opening) -
        opening);
    // Locals, since every byte written could alias a member, which the
    // loop would load and store again for each character: 2.6% of the
    // instructions of a 256 KiB banner.
    char* out = out_;
    const char* at = at_;
    const char* const end = end_;
    for (std::size_t count = run.count; count > 0; --count) {
      std::memcpy(out, opening, kOpeningCopy);
      out += openingSize;
      const std::size_t size =
          sequenceSize(at, static_cast<std::size_t>(end - at));
      if (size == 0) {
        if (spare_ < 2) {
          out_ = out;
          grow(2);
          out = out_;
        }
        spare_ -= 2;
        // U+FFFD and the closing sequence in one copy.
        std::memcpy(out, kReplacementAndClosing.data(), 8);
        out += text::kReplacementBytes.size() + styles::kClosing.size();
        ++at;
        continue;
      }
      if (end - at >= 4) {
        std::memcpy(out, at, 4);  // the closing sequence overwrites the rest
        out += size;
        at += size;
      } else {
        for (const char* const next = at + size; at < next;) *out++ = *at++;
      }
      std::memcpy(out, styles::kClosing.data(), styles::kClosing.size());
      out += styles::kClosing.size();
    }
    out_ = out;
    at_ = at;
  }

  // Returns the output written.
  ColoredBytes Finish() && {
    const std::size_t size = static_cast<std::size_t>(out_ - buffer_.data());
    return {std::move(buffer_), size};
  }

 private:
  // Makes the room to spare `bytes` at least, and half the buffer more,
  // keeping what is written.
  void grow(std::size_t bytes) {
    const std::size_t used = static_cast<std::size_t>(out_ - buffer_.data());
    const std::size_t added = std::max(bytes, buffer_.size() / 2);
    buffer_.Grow(buffer_.size() + added, used);
    out_ = buffer_.data() + used;
    spare_ += added;
  }

  const char* at_;
  const char* const end_;
  sys::Buffer buffer_;
  char* out_;
  std::size_t spare_;
};

// Returns how many characters `s` has, one by one.
std::size_t charactersOf(std::string_view s) {
  std::size_t characters = 0;
  for (const char *at = s.data(), *end = at + s.size(); at < end;) {
    const std::size_t size =
        sequenceSize(at, static_cast<std::size_t>(end - at));
    at += size > 0 ? size : 1;
    ++characters;
  }
  return characters;
}

}  // namespace

ColoredBytes coloredRuns(std::string_view s, const color::LinearGradient& grad,
                         double diff) {
  // Every character has one byte that is not a continuation byte, and a
  // count of those is all the census a well-formed text needs. A stray
  // continuation byte is a character of its own that it misses: where the
  // characters counted are written and text is left, the rest is counted
  // one character at a time and written after them.
  const std::size_t leadBytes =
      text::CountBytes(s, [](unsigned char c) { return (c & 0xC0) != 0x80; });
  RunMaker maker(grad, diff);
  std::vector<Run> runs;
  // Room for the runs of a banner of a few KiB, which would otherwise grow
  // the vector about ten times: 2,800 instructions, 1.2% of a 2 KiB banner.
  runs.reserve(512);
  maker.AddUpTo(leadBytes, runs);
  RunWriter writer(s, wellFormedSize(s, runs));
  for (std::size_t next = 0;; ++next) {
    if (next == runs.size()) {
      if (writer.done()) break;
      const std::string_view rest = writer.rest();
      maker.AddUpTo(maker.characters() + charactersOf(rest), runs);
      writer.Promise(
          wellFormedSize(rest, std::span<const Run>(runs).subspan(next)));
    }
    writer.Write(runs[next]);
  }
  return std::move(writer).Finish();
}

std::string applyColoredRuns(std::string_view s,
                             const color::LinearGradient& grad, double diff) {
  return std::string(coloredRuns(s, grad, diff).view());
}

}  // namespace gradient
