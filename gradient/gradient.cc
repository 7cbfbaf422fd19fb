#include "gradient/gradient.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "gradient/gradientBuilder.h"
#include "internal/color/hex.h"
#include "internal/styles/styles.h"
#include "internal/sys/file.h"
#include "internal/sys/write.h"
#include "internal/text/utf8.h"

namespace gradient {

namespace {

// The most bytes one input byte can become on the colour-word path: a
// sequence of at most 19 bytes (ESC "[38;2;255;255;255m"), a bad byte's
// three bytes of U+FFFD and the four of ESC "[0m". A character of n > 1
// bytes becomes at most 27 <= 26 * n.
constexpr std::size_t kMostBytesPerInputByte = 19 + 3 + 4;

// Appends `code` in decimal and `separator` at `out`; returns the new end.
char* appendCode(char* out, std::uint8_t code, char separator) {
  out = std::to_chars(out, out + 3, code).ptr;
  *out++ = separator;
  return out;
}

// The size of the plain character that a byte leads: 1 for ASCII, 3 for the
// lead bytes of three-byte sequences whose second byte has no range of its
// own to keep (E1 to EC, EE and EF: the blocks and box drawing of banners),
// and 0 for the bytes that DecodeRune has to judge.
constexpr std::array<std::uint8_t, 256> kPlainSizes = [] {
  std::array<std::uint8_t, 256> sizes{};
  for (unsigned lead = 0; lead < 0x80; ++lead) sizes[lead] = 1;
  for (unsigned lead = 0xE1; lead <= 0xEF; ++lead) {
    if (lead != 0xED) sizes[lead] = 3;
  }
  return sizes;
}();

// Where the colour-word path stands: the next byte of the text, the end of
// the output so far and the position of the next character.
struct Cursor {
  std::size_t pos;
  char* out;
  double i;
};

// Writes the plain characters of the text `bytes` of `size` bytes from c.pos
// on (ASCII, and the three-byte sequences of kPlainSizes with their two
// continuation bytes), each between `sequence` (whose first `sequenceSize`
// bytes count) and ESC "[0m", adding `diff` to the position after each,
// while the position is at most `limit`, the output is short of `windowEnd`
// and four bytes of the text are left; returns the cursor after them. Kept
// apart from its caller and free of calls, so that the position stays in a
// register, and free of branches that depend on the kind of character.
[[gnu::noinline]] Cursor writePlainRun(Cursor c, const unsigned char* bytes,
                                       std::size_t size,
                                       const char (&sequence)[24],
                                       std::size_t sequenceSize, double diff,
                                       double limit, const char* windowEnd) {
  std::size_t pos = c.pos;
  char* out = c.out;
  double i = c.i;
  while (pos + 4 <= size) {
    const unsigned char* const at = bytes + pos;
    // The step to the next character depends on the lead byte alone (1
    // below 0x80, else 3), which keeps the table and the continuation bytes
    // off the chain from one character to the next; they only decide
    // whether to stop. The continuation bytes are checked for a three-byte
    // sequence only: for ASCII mask and value are both 0.
    const unsigned lead = at[0];
    const std::size_t characterSize = 1 + ((lead >> 6) & 2);
    const unsigned three = lead >> 7;
    const unsigned tail = unsigned{at[1]} << 8 | unsigned{at[2]};
    if (kPlainSizes[lead] != characterSize ||
        (tail & (three * 0xC0C0)) != three * 0x8080) {
      break;
    }
    // Fixed sizes are copied, the whole sequence and four bytes of the
    // text, and the end moved by what they hold; the window's slack takes
    // the rest.
    std::memcpy(out, sequence, sizeof sequence);
    out += sequenceSize;
    std::memcpy(out, at, 4);
    out += characterSize;
    pos += characterSize;
    std::memcpy(out, "\x1b[0m", 4);
    out += 4;
    i += diff;
    if (!(i <= limit) || out >= windowEnd) break;
  }
  return {pos, out, i};
}

// Returns the three bytes of the colour word at position `t` as one number,
// red in bits 16 to 23.
std::uint32_t colourBytes(const color::Gradient& grad, double t) {
  const color::Color c = grad.At(t);
  return std::uint32_t{color::ComponentByte(c.red)} << 16 |
         std::uint32_t{color::ComponentByte(c.green)} << 8 |
         std::uint32_t{color::ComponentByte(c.blue)};
}

// Returns a position, t or later, up to which every position from t gets the
// colour bytes `rgb` that t gets; `diff` is the step to the next character.
//
// Within the stretch of the gradient that one pair of stops colours, each
// byte is a monotone function of the position: every step from t to the
// byte (a difference, the division by the pair's width, the product with a
// fixed difference of colours, a sum, the scaling, the cut) is a correctly
// rounded monotone operation. So where the bytes at two positions of one
// stretch agree, they agree at every position between them. The probes go
// out from t in steps that double from `diff`, and never past the stretch.
// REQUIRES: the stops' positions are numbers in ascending order, diff > 0,
// and rgb is colourBytes(grad, t).
double sameBytesUntil(const color::Gradient& grad, double t, std::uint32_t rgb,
                      double diff) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const std::vector<color::ColorStop>& stops = grad.stops;
  // Before the first stop and after the last the colour is a stop's own;
  // the tests are made in At's order.
  if (stops.empty()) return kInfinity;
  if (stops.front().position > t) {
    return std::nextafter(stops.front().position, -kInfinity);
  }
  if (t > stops.back().position) return kInfinity;
  // The end of the stretch that holds t, chosen as At chooses it.
  double end = t;
  for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
    if (stops[k].position <= t && t <= stops[k + 1].position) {
      end = stops[k + 1].position;
      break;
    }
  }
  double limit = t;
  for (double step = diff; limit < end; step += step) {
    const double probe = t + step < end ? t + step : end;
    if (colourBytes(grad, probe) != rgb) break;
    limit = probe;
  }
  return limit;
}

}  // namespace

std::string Gradient::Apply(std::string_view text) const {
  return applyGradient(text, gradient, styles);
}

void Gradient::Print(std::string_view text) const {
  // The banner path reports nothing; a closed pipe still ends the process
  // through SIGPIPE inside the write.
  (void)sys::Write(sys::kStdout, Apply(text));
}

sys::Result<Gradient> NewGradient(const std::vector<std::string_view>& names) {
  GradBuilder builder = NewGradientBuilder();
  builder.HtmlColors(names);
  return builder.Build();
}

std::string applyGradient(std::string_view s, const color::Gradient& grad,
                          const std::vector<std::string>& styles) {
  // max counts bytes without spaces; the loop steps per character.
  std::int64_t max = -1;
  for (const char c : s) {
    if (c != ' ') ++max;
  }
  if (max <= 0) return std::string(s);
  const double diff = 1.0 / static_cast<double>(max);
  if (styles.empty()) return applyColourWords(s, grad, diff);
  return applyStyleTexts(s, grad, styles, diff);
}

std::string applyStyleTexts(std::string_view s, const color::Gradient& grad,
                            const std::vector<std::string>& styles,
                            double diff) {
  // The style words joined by spaces, then the space before the colour word.
  std::string prefix;
  for (size_t k = 0; k < styles.size(); ++k) {
    if (k > 0) prefix += ' ';
    prefix += styles[k];
  }
  prefix += ' ';

  std::string result;
  std::string character;
  std::string styleText;
  double i = 0.0;
  for (size_t pos = 0; pos < s.size();) {
    const text::Rune rune = text::DecodeRune(s.substr(pos));
    pos += rune.size;
    styleText = prefix;
    styleText += color::Hex(grad.At(i));
    character.clear();
    text::AppendRune(character, rune.value);
    result += styles::Style(character, styleText);
    // Carried by addition, never recomputed from a count: the rounding of
    // the sum decides colour bytes on long texts.
    i += diff;
  }
  return result;
}

std::string applyColourWords(std::string_view s, const color::Gradient& grad,
                             double diff) {
  // Style makes of the style text " #rrggbb" the codes 38, 2 and the three
  // bytes that Hex wrote as rr, gg and bb (the empty first word adds none),
  // so the bytes go into the sequence without the detour through the word.
  // The characters are written straight into the result, through a window
  // at its end that resize opens a little at a time: its zeroes are what
  // first touches the memory, and the characters then find it in the cache.
  // The window's slack takes the fixed-size copies of one more character.
  constexpr std::size_t kWindow = 16 * 1024;
  constexpr std::size_t kSlack = 64;
  std::string result;
  if (s.size() <=
      (result.max_size() - kWindow - kSlack) / kMostBytesPerInputByte) {
    sys::ReserveBuffer(result,
                       s.size() * kMostBytesPerInputByte + kWindow + kSlack);
  }
  result.resize(kWindow + kSlack);
  char* out = result.data();
  char* windowEnd = out + kWindow;

  // The sequence of the colour last seen; neighbouring characters mostly
  // share their bytes, and the sequence is only rebuilt when they change.
  char sequence[24] = "\x1b[38;2;";
  std::size_t sequenceSize = 0;
  std::uint32_t sequenceRgb = 0xFFFFFFFF;  // no colour: three bytes fit in 24

  // Positions only grow when the step is positive; only then do the bytes
  // found for one position tell about the next ones. Stops out of order or
  // at no number (which Build never makes) have no stretches to rely on.
  const bool ahead =
      diff > 0.0 && std::adjacent_find(grad.stops.begin(), grad.stops.end(),
                                       [](const color::ColorStop& a,
                                          const color::ColorStop& b) {
                                         return !(a.position <= b.position);
                                       }) == grad.stops.end();
  // Every position up to `limit` has the bytes of the sequence; none yet.
  double limit = std::numeric_limits<double>::quiet_NaN();

  const unsigned char* const bytes =
      reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t size = s.size();
  // Carried by addition, as on the general path.
  double i = 0.0;
  std::size_t pos = 0;
  while (pos < size) {
    if (!ahead || !(i <= limit)) {
      const std::uint32_t rgb = colourBytes(grad, i);
      if (rgb != sequenceRgb) {
        char* end = sequence + 7;  // after ESC "[38;2;"
        end = appendCode(end, static_cast<std::uint8_t>(rgb >> 16), ';');
        end = appendCode(end, static_cast<std::uint8_t>(rgb >> 8), ';');
        end = appendCode(end, static_cast<std::uint8_t>(rgb), 'm');
        sequenceSize = static_cast<std::size_t>(end - sequence);
        sequenceRgb = rgb;
      }
      if (ahead) limit = sameBytesUntil(grad, i, rgb, diff);
    }
    if (out >= windowEnd) {
      const std::size_t used = static_cast<std::size_t>(out - result.data());
      result.resize(used + kWindow + kSlack);
      out = result.data() + used;
      windowEnd = out + kWindow;
    }
    const std::size_t runStart = pos;
    const Cursor after = writePlainRun({pos, out, i}, bytes, size, sequence,
                                       sequenceSize, diff, limit, windowEnd);
    pos = after.pos;
    out = after.out;
    i = after.i;
    if (pos != runStart) continue;

    // Anything else, and the last three bytes of the text.
    const text::Rune rune = text::DecodeRune(s.substr(pos));
    std::memcpy(out, sequence, sizeof sequence);
    out += sequenceSize;
    if (rune.size == 1 && bytes[pos] >= 0x80) {
      // A byte of its own at or above 0x80 is always a bad one.
      std::memcpy(out, "\xef\xbf\xbd", 3);
      out += 3;
    } else {
      // A well-formed sequence is written back as it came in.
      std::memcpy(out, bytes + pos, rune.size);
      out += rune.size;
    }
    std::memcpy(out, "\x1b[0m", 4);
    out += 4;
    pos += rune.size;
    i += diff;
  }
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

}  // namespace gradient
