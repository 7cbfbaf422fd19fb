// The banner's fast path. It rests on one invariant: the piece a character
// becomes is the sequence that opens its colour, the character (U+FFFD for a
// bad byte) and the sequence that closes, and the opening sequence depends
// only on the three colour bytes at the character's position. So the
// sequence is written by styles::WriteOpening where the bytes change and
// copied for every character that has the same bytes; within the stretch
// between two stops the bytes are monotone in the position (sameBytesUntil),
// so the characters that share them are found with a few probes. The
// position is still carried from character to character by one double
// addition, as on the general path, so both give the same colour to every
// character.

#include "gradient/colorWords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "internal/color/hex.h"
#include "internal/styles/applyStyles.h"
#include "internal/sys/buffer.h"
#include "internal/text/utf8.h"

namespace gradient {

namespace {

// The codes of a colour word: 38, 2 and the three bytes, which the style
// text " #rrggbb" gives (its empty first word adds none).
constexpr std::size_t kColorCodes = 5;

// The sequences of one colour, copied whole for every character (the
// opening's first kOpenCopy bytes, the closing's eight) and the output end
// moved by what they hold. The opening has the room WriteOpening asks for.
struct Sequences {
  char open[styles::OpeningRoom(kColorCodes)];
  std::size_t openSize = 0;
  char close[8];
  std::size_t closeSize = 0;
};

// The longest opening there is, ESC "[38;2;255;255;255m", fits in this.
constexpr std::size_t kOpenCopy = 24;

// Fills `sequences` with the sequences of the colour bytes `rgb` (red in
// bits 16 to 23).
void setSequences(Sequences& sequences, std::uint32_t rgb) {
  const std::uint64_t codes[kColorCodes] = {38, 2, rgb >> 16, (rgb >> 8) & 0xFF,
                                            rgb & 0xFF};
  const char* const end = styles::WriteOpening(
      std::span<const std::uint64_t, kColorCodes>(codes), sequences.open);
  sequences.openSize = static_cast<std::size_t>(end - sequences.open);
  static_assert(styles::kClosing.size() <= sizeof sequences.close);
  std::memcpy(sequences.close, styles::kClosing.data(),
              styles::kClosing.size());
  sequences.closeSize = styles::kClosing.size();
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
  constexpr std::size_t kBlock = std::size_t{255} * 8;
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

// Returns the size of the plain character at `at` (1 for ASCII, 3 for the
// three-byte sequences of kPlainSizes with their two continuation bytes), or
// 0 for anything else. REQUIRES: four bytes at `at`.
//
// The size depends on the lead byte alone (1 below 0x80, else 3), which
// keeps the table and the continuation bytes off the chain from one
// character to the next; they only decide whether it is 0. The continuation
// bytes are checked for a three-byte sequence only: for ASCII mask and value
// are both 0.
inline std::size_t plainSize(const unsigned char* at) {
  const unsigned lead = at[0];
  const std::size_t characterSize = 1 + ((lead >> 6) & 2);
  const unsigned three = lead >> 7;
  const unsigned tail = unsigned{at[1]} << 8 | unsigned{at[2]};
  const bool plain = kPlainSizes[lead] == characterSize &&
                     (tail & (three * 0xC0C0)) == three * 0x8080;
  return plain ? characterSize : 0;
}

// Writes the plain character at `at` of `characterSize` bytes between the
// sequences of `colour` at `out`; returns the end. Fixed sizes are copied,
// the opening's first kOpenCopy bytes, four bytes of the text and the whole
// closing, and the end moved by what they hold; the window's slack takes the
// rest.
inline char* writePlain(char* out, const Sequences& colour,
                        const unsigned char* at, std::size_t characterSize) {
  std::memcpy(out, colour.open, kOpenCopy);
  out += colour.openSize;
  std::memcpy(out, at, 4);
  out += characterSize;
  std::memcpy(out, colour.close, sizeof colour.close);
  return out + colour.closeSize;
}

// Writes the character at c.pos of the text `s` between the sequences of
// `colour`, whatever its kind (U+FFFD for a bad byte), and moves the cursor
// past it.
inline Cursor writeCharacter(Cursor c, std::string_view s,
                             const Sequences& colour) {
  const unsigned char* const bytes =
      reinterpret_cast<const unsigned char*>(s.data());
  if (c.pos + 4 <= s.size()) {
    if (const std::size_t characterSize = plainSize(bytes + c.pos)) {
      return {c.pos + characterSize,
              writePlain(c.out, colour, bytes + c.pos, characterSize), c.i};
    }
  }
  const text::Rune rune = text::DecodeRune(s.substr(c.pos));
  char* out = c.out;
  std::memcpy(out, colour.open, kOpenCopy);
  out += colour.openSize;
  if (rune.size == 1 && bytes[c.pos] >= 0x80) {
    // A byte of its own at or above 0x80 is always a bad one.
    std::memcpy(out, text::kReplacementBytes.data(),
                text::kReplacementBytes.size());
    out += text::kReplacementBytes.size();
  } else {
    // A well-formed sequence is written back as it came in.
    std::memcpy(out, bytes + c.pos, rune.size);
    out += rune.size;
  }
  std::memcpy(out, colour.close, sizeof colour.close);
  return {c.pos + rune.size, out + colour.closeSize, c.i};
}

// Writes the plain characters of the text `bytes` of `size` bytes from c.pos
// on, each between the sequences of `current`, adding `diff` to the position
// after each, while the position is at most `limit`, the output is short of
// `windowEnd` and four bytes of the text are left; returns the cursor after
// them. Kept apart from its caller and free of calls, so that the position
// stays in a register, and free of branches that depend on the kind of
// character.
[[gnu::noinline]] Cursor writePlainRun(Cursor c, const unsigned char* bytes,
                                       std::size_t size,
                                       const Sequences& current, double diff,
                                       double limit, const char* windowEnd) {
  std::size_t pos = c.pos;
  char* out = c.out;
  double i = c.i;
  while (pos + 4 <= size) {
    const std::size_t characterSize = plainSize(bytes + pos);
    if (characterSize == 0) break;
    out = writePlain(out, current, bytes + pos, characterSize);
    pos += characterSize;
    i += diff;
    if (!(i <= limit) || out >= windowEnd) break;
  }
  return {pos, out, i};
}

// Returns the three bytes of the colour word of `c` as one number, red in
// bits 16 to 23.
inline std::uint32_t bytesOf(const color::Color& c) {
  return std::uint32_t{color::ComponentByte(c.red)} << 16 |
         std::uint32_t{color::ComponentByte(c.green)} << 8 |
         std::uint32_t{color::ComponentByte(c.blue)};
}

// Returns the colour bytes at position `t`.
inline std::uint32_t colorBytes(const color::LinearGradient& grad, double t) {
  return bytesOf(grad.At(t));
}

// Sets bytes[k] to the colour bytes that the pair of stops `pair` gives
// positions[k], for `count` positions: bytesOf(grad.Between(pair, t)).
// REQUIRES: pair + 1 < grad.stops.size().
void bytesBetween(const color::LinearGradient& grad, std::size_t pair,
                  const double* positions, std::uint32_t* bytes,
                  std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    bytes[k] = bytesOf(grad.Between(pair, positions[k]));
  }
}

// The colour being written: its sequences, its bytes, and for how many
// characters in a row that took their bytes one by one it has held.
struct Colour {
  Sequences sequences;
  std::uint32_t rgb = 0xFFFFFFFF;  // none yet: three bytes fit in 24 bits
  std::size_t heldFor = 0;
};

// Where colours change every few characters (small banners), finding how
// far a colour reaches costs more than taking the bytes of each character,
// so the search starts once a colour has held for this many characters.
constexpr std::size_t kSearchAfter = 16;

// How many characters writeEachCharacter takes the colour bytes of at once.
constexpr std::size_t kBatch = 16;

// Where writeEachCharacter stopped, and the position of the last character
// it wrote.
struct EachCharacterEnd {
  Cursor cursor;
  double last;
};

// Writes up to kBatch characters of `s` from c.pos on, of every kind, each
// between the sequences of the colour bytes at its own position; `colour`
// follows them, its sequences made anew only where the bytes change. The
// bytes of the whole batch are taken first, in a loop of their own, so that
// the test for a change of colour waits on no division. `ahead` says that
// the positions and the stops ascend; then the search for the pair of stops
// is made once for a batch that one pair colours, and the writing stops early
// once `colour` has held for kSearchAfter characters. It also stops once the
// output reaches `windowEnd`. REQUIRES: c.pos < s.size().
[[gnu::noinline]] EachCharacterEnd writeEachCharacter(
    Cursor c, std::string_view s, const color::LinearGradient& grad,
    double diff, Colour& colour, bool ahead, const char* windowEnd) {
  double positions[kBatch];
  double t = c.i;
  for (double& position : positions) {
    position = t;
    t += diff;
  }
  std::uint32_t batch[kBatch];
  // Over ascending stops the pair At picks never goes back as the position
  // grows, so a batch whose first and last positions fall to one pair falls
  // to it whole.
  const std::size_t pair = grad.PairAt(positions[0]);
  if (ahead && pair != color::LinearGradient::kNoPair &&
      grad.PairAt(positions[kBatch - 1]) == pair) {
    bytesBetween(grad, pair, positions, batch, kBatch);
  } else {
    for (std::size_t k = 0; k < kBatch; ++k) {
      batch[k] = colorBytes(grad, positions[k]);
    }
  }
  std::size_t heldFor = colour.heldFor;
  const std::size_t searchAfter =
      ahead ? kSearchAfter : std::numeric_limits<std::size_t>::max();
  std::size_t written = 0;
  while (written < kBatch && c.pos < s.size()) {
    const std::uint32_t rgb = batch[written];
    if (rgb != colour.rgb) {
      setSequences(colour.sequences, rgb);
      colour.rgb = rgb;
      heldFor = 0;
    }
    ++heldFor;
    ++written;
    c = writeCharacter(c, s, colour.sequences);
    if (heldFor >= searchAfter || c.out >= windowEnd) break;
  }
  colour.heldFor = heldFor;
  // The positions of the batch are the ones the characters take, one by
  // one; at least one character has been written.
  c.i = written < kBatch ? positions[written] : t;
  return {c, positions[written - 1]};
}

// Returns the largest double below `x`, as std::nextafter(x, -infinity) does,
// from the bits themselves: that one call would make the program load the
// maths library at every start where it links the C library dynamically.
// REQUIRES: x is a number above -infinity.
double nextBelow(double x) {
  if (x == 0) return -std::numeric_limits<double>::denorm_min();
  const auto bits = std::bit_cast<std::uint64_t>(x);
  return std::bit_cast<double>(x > 0 ? bits - 1 : bits + 1);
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
    return nextBelow(stops.front().position);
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
  constexpr std::size_t kWindow = std::size_t{16} << 10;
  constexpr std::size_t kSlack = 64;
  Colour colour;
  Sequences longest;
  setSequences(longest, 0xFFFFFF);  // the longest opening sequence there is
  const std::size_t perCharacter = longest.openSize + longest.closeSize;
  std::string result;
  // Reserved once, so that the window never moves the bytes written; only
  // stray continuation bytes can ask for more (below). A text whose room
  // fits in one window is written in one window of that room, so that no
  // page past it is touched: every page of a small banner's output costs
  // about as much as its characters.
  const std::size_t most = mostBytesUnlessStrays(s, perCharacter);
  const std::size_t window = std::min(kWindow, most);
  const std::size_t room = most > kWindow ? most + kWindow : most;
  if (room <= result.max_size() - kSlack) {
    sys::ReserveBuffer(result, room + kSlack);
  }
  result.resize(window + kSlack);
  char* windowEnd = result.data() + window;

  // Positions only grow when the step is positive; only then do the bytes
  // found for one position tell about the next ones. Stops out of order or
  // at no number (which Build never makes) have no stretches to rely on.
  const bool ahead =
      diff > 0.0 && std::adjacent_find(grad.stops.begin(), grad.stops.end(),
                                       [](const color::ColorStop& a,
                                          const color::ColorStop& b) {
                                         return !(a.position <= b.position);
                                       }) == grad.stops.end();
  // While a colour holds for long, how far it reaches is searched for:
  // every position from the last one written up to `limit` has the bytes of
  // `colour`.
  double limit = 0.0;

  const unsigned char* const bytes =
      reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t size = s.size();
  // The position is carried by addition, as on the general path.
  Cursor c{0, result.data(), 0.0};
  while (c.pos < size) {
    if (c.out >= windowEnd) {
      const std::size_t used = static_cast<std::size_t>(c.out - result.data());
      if (used + window + kSlack > result.capacity()) {
        // Strays have used up the room: make it once more for the rest of
        // the text, decoded exactly.
        sys::ReserveBuffer(
            result,
            used + mostBytes(s.substr(c.pos), perCharacter) + window + kSlack);
      }
      result.resize(used + window + kSlack);
      c.out = result.data() + used;
      windowEnd = c.out + window;
    }
    if (!ahead || colour.heldFor < kSearchAfter) {
      const EachCharacterEnd end =
          writeEachCharacter(c, s, grad, diff, colour, ahead, windowEnd);
      c = end.cursor;
      if (ahead && colour.heldFor >= kSearchAfter) {
        limit = sameBytesUntil(grad, end.last, colour.rgb, diff);
      }
      continue;
    }
    if (!(c.i <= limit)) {
      if (colorBytes(grad, c.i) != colour.rgb) {
        // A new colour: its characters are taken one by one again.
        colour.heldFor = 0;
        continue;
      }
      limit = sameBytesUntil(grad, c.i, colour.rgb, diff);
    }
    const std::size_t runStart = c.pos;
    c = writePlainRun(c, bytes, size, colour.sequences, diff, limit, windowEnd);
    if (c.pos != runStart) continue;
    // Anything else, and the last three bytes of the text.
    c = writeCharacter(c, s, colour.sequences);
    c.i += diff;
  }
  result.resize(static_cast<std::size_t>(c.out - result.data()));
  return result;
}

}  // namespace gradient
