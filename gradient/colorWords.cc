// The banner's fast path. It rests on one invariant: the piece a character
// becomes is the sequence that opens its colour, the character (U+FFFD for a
// bad byte) and the sequence that closes, and the opening sequence depends
// only on the three colour bytes at the character's position. So the
// sequence is made once per colour by styles::StyleSequence and copied for
// every character that has the same bytes; within the stretch between two
// stops the bytes are monotone in the position (sameBytesUntil), so the
// characters that share them are found with a few probes. The position is
// still carried from character to character by one double addition, as on
// the general path, so both give the same colour to every character.

#include "gradient/colorWords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "internal/color/hex.h"
#include "internal/styles/applyStyles.h"
#include "internal/sys/file.h"
#include "internal/text/utf8.h"

namespace gradient {

namespace {

// The sequences of one colour, padded to fixed sizes so that they are
// copied whole and the output end moved by what they hold.
struct Sequences {
  char open[24];
  std::size_t openSize = 0;
  char close[8];
  std::size_t closeSize = 0;
};

// Fills `sequences` with what StyleSequence makes of the colour bytes `rgb`
// (red in bits 16 to 23): the codes 38, 2 and the three bytes that the style
// text " #rrggbb" gives (its empty first word adds none). `scratch` keeps its
// storage from colour to colour.
void setSequences(Sequences& sequences, std::uint32_t rgb,
                  styles::Sequence& scratch) {
  const std::uint64_t codes[] = {38, 2, rgb >> 16, (rgb >> 8) & 0xFF,
                                 rgb & 0xFF};
  styles::StyleSequence(codes, scratch);
  // At most ESC "[38;2;255;255;255m", 19 bytes, and ESC "[0m", 4 bytes.
  std::memcpy(sequences.open, scratch.open.data(), scratch.open.size());
  sequences.openSize = scratch.open.size();
  std::memcpy(sequences.close, scratch.close.data(), scratch.close.size());
  sequences.closeSize = scratch.close.size();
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

// Returns the most bytes that the characters of `s` can become when each
// gets `perCharacter` bytes of sequences, unless `s` holds stray
// continuation bytes: an ASCII byte is a character written back as itself; a
// lead byte (0xC0 and up) starts one, written back in at most three bytes
// more than it has (U+FFFD for a bad lead); a continuation byte adds one
// byte to its character. Only a continuation byte that belongs to no
// character (a stray, U+FFFD of its own) makes more, which applyColorWords
// finds when it runs out of room. Counts by comparisons alone, so that the
// loop takes many bytes at once.
std::size_t mostBytesUnlessStrays(std::string_view s,
                                  std::size_t perCharacter) {
  const unsigned char* const bytes =
      reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t size = s.size();
  std::size_t ascii = 0;
  std::size_t leads = 0;
  std::size_t pos = 0;
  // Eight bytes at a time: in each byte lane, bit 7 clear is ASCII and bits
  // 7 and 6 set a lead. A lane counts to 255 at most before it is summed.
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  constexpr std::size_t kBlock = 255 * 8;
  const auto laneSum = [](std::uint64_t lanes) {
    lanes = (lanes & 0x00FF00FF00FF00FF) + ((lanes >> 8) & 0x00FF00FF00FF00FF);
    return static_cast<std::size_t>((lanes * 0x0001000100010001) >> 48);
  };
  while (pos + 8 <= size) {
    const std::size_t blockEnd = std::min(size, pos + kBlock);
    std::uint64_t asciiLanes = 0;
    std::uint64_t leadLanes = 0;
    for (; pos + 8 <= blockEnd; pos += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + pos, sizeof word);
      asciiLanes += (~word & kHighBits) >> 7;
      leadLanes += (word & (word << 1) & kHighBits) >> 7;
    }
    ascii += laneSum(asciiLanes);
    leads += laneSum(leadLanes);
  }
  for (; pos < size; ++pos) {
    ascii += bytes[pos] < 0x80;
    leads += bytes[pos] >= 0xC0;
  }
  const std::size_t continuations = s.size() - ascii - leads;
  return ascii * (perCharacter + 1) + leads * (perCharacter + 3) +
         continuations;
}

// Returns the most bytes that the characters of `s` become, strays
// included: each character's `perCharacter` bytes of sequences and the bytes
// it is written back as (three for a bad byte, U+FFFD).
std::size_t mostBytes(std::string_view s, std::size_t perCharacter) {
  std::size_t most = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const text::Rune rune = text::DecodeRune(s.substr(pos));
    const bool bad =
        rune.size == 1 && static_cast<unsigned char>(s[pos]) >= 0x80;
    most += perCharacter + (bad ? 3 : rune.size);
    pos += rune.size;
  }
  return most;
}

// Where the fast path stands: the next byte of the text, the end of the
// output so far and the position of the next character.
struct Cursor {
  std::size_t pos;
  char* out;
  double i;
};

// Writes the plain characters of the text `bytes` of `size` bytes from c.pos
// on (ASCII, and the three-byte sequences of kPlainSizes with their two
// continuation bytes), each between the sequences of `current`, adding `diff`
// to the position after each, while the position is at most `limit`, the
// output is short of `windowEnd` and four bytes of the text are left;
// returns the cursor after them. Kept apart from its caller and free of
// calls, so that the position stays in a register, and free of branches
// that depend on the kind of character.
[[gnu::noinline]] Cursor writePlainRun(Cursor c, const unsigned char* bytes,
                                       std::size_t size,
                                       const Sequences& current, double diff,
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
    // Fixed sizes are copied, the whole sequences and four bytes of the
    // text, and the end moved by what they hold; the window's slack takes
    // the rest.
    std::memcpy(out, current.open, sizeof current.open);
    out += current.openSize;
    std::memcpy(out, at, 4);
    out += characterSize;
    pos += characterSize;
    std::memcpy(out, current.close, sizeof current.close);
    out += current.closeSize;
    i += diff;
    if (!(i <= limit) || out >= windowEnd) break;
  }
  return {pos, out, i};
}

// Returns the three bytes of the colour word at position `t` as one number,
// red in bits 16 to 23.
std::uint32_t colorBytes(const color::LinearGradient& grad, double t) {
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
// and rgb is colorBytes(grad, t).
double sameBytesUntil(const color::LinearGradient& grad, double t,
                      std::uint32_t rgb, double diff) {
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
    if (colorBytes(grad, probe) != rgb) break;
    limit = probe;
  }
  return limit;
}

}  // namespace

std::string applyColorWords(std::string_view s,
                            const color::LinearGradient& grad, double diff) {
  // The characters are written straight into the result, through a window
  // at its end that resize opens a little at a time: its zeroes are what
  // first touches the memory, and the characters then find it in the cache.
  // The window's slack takes the fixed-size copies of one more character.
  constexpr std::size_t kWindow = 16 * 1024;
  constexpr std::size_t kSlack = 64;
  styles::Sequence scratch;
  Sequences current;
  setSequences(current, 0xFFFFFF,
               scratch);  // the longest opening sequence there is
  const std::size_t perCharacter = current.openSize + current.closeSize;
  std::string result;
  // Reserved once, so that the window never moves the bytes written; only
  // stray continuation bytes can ask for more (below).
  const std::size_t most = mostBytesUnlessStrays(s, perCharacter);
  if (most <= result.max_size() - kWindow - kSlack) {
    sys::ReserveBuffer(result, most + kWindow + kSlack);
  }
  result.resize(kWindow + kSlack);
  char* out = result.data();
  char* windowEnd = out + kWindow;

  // Neighbouring characters mostly share their colour, and the sequences
  // are only made again when the bytes change.
  std::uint32_t currentRgb = 0xFFFFFFFF;  // no colour: three bytes fit in 24

  // Positions only grow when the step is positive; only then do the bytes
  // found for one position tell about the next ones. Stops out of order or
  // at no number (which Build never makes) have no stretches to rely on.
  const bool ahead =
      diff > 0.0 && std::adjacent_find(grad.stops.begin(), grad.stops.end(),
                                       [](const color::ColorStop& a,
                                          const color::ColorStop& b) {
                                         return !(a.position <= b.position);
                                       }) == grad.stops.end();
  // Every position up to `limit` has the bytes of `current`; none yet.
  double limit = std::numeric_limits<double>::quiet_NaN();

  const unsigned char* const bytes =
      reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t size = s.size();
  // Carried by addition, as on the general path.
  double i = 0.0;
  std::size_t pos = 0;
  while (pos < size) {
    if (!ahead || !(i <= limit)) {
      const std::uint32_t rgb = colorBytes(grad, i);
      if (rgb != currentRgb) {
        setSequences(current, rgb, scratch);
        currentRgb = rgb;
      }
      if (ahead) limit = sameBytesUntil(grad, i, rgb, diff);
    }
    if (out >= windowEnd) {
      const std::size_t used = static_cast<std::size_t>(out - result.data());
      if (used + kWindow + kSlack > result.capacity()) {
        // Strays have used up the room: make it once more for the rest of
        // the text, decoded exactly.
        sys::ReserveBuffer(
            result,
            used + mostBytes(s.substr(pos), perCharacter) + kWindow + kSlack);
      }
      result.resize(used + kWindow + kSlack);
      out = result.data() + used;
      windowEnd = out + kWindow;
    }
    const std::size_t runStart = pos;
    const Cursor after = writePlainRun({pos, out, i}, bytes, size, current,
                                       diff, limit, windowEnd);
    pos = after.pos;
    out = after.out;
    i = after.i;
    if (pos != runStart) continue;

    // Anything else, and the last three bytes of the text.
    const text::Rune rune = text::DecodeRune(s.substr(pos));
    std::memcpy(out, current.open, sizeof current.open);
    out += current.openSize;
    if (rune.size == 1 && bytes[pos] >= 0x80) {
      // A byte of its own at or above 0x80 is always a bad one.
      std::memcpy(out, "\xef\xbf\xbd", 3);
      out += 3;
    } else {
      // A well-formed sequence is written back as it came in.
      std::memcpy(out, bytes + pos, rune.size);
      out += rune.size;
    }
    std::memcpy(out, current.close, sizeof current.close);
    out += current.closeSize;
    pos += rune.size;
    i += diff;
  }
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

}  // namespace gradient
