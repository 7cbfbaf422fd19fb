#include "bench/banner_input.h"

#include <cstdint>
#include <string_view>

namespace bench {

namespace {

// The pieces a line is made of, each one column wide per character. Blocks
// and spaces dominate, as in a real banner; the rest is ASCII art.
constexpr std::string_view kPieces[] = {
    "\xe2\x96\x88",
    "\xe2\x96\x88\xe2\x96\x88",
    "\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88",
    " ",
    "  ",
    "    ",
    "/",
    "\\",
    "_",
    "|",
    "#",
    "o",
    "=",
};

constexpr std::size_t kColumns = 72;

}  // namespace

std::string BenchBanner(std::size_t size) {
  std::string banner;
  banner.reserve(size);
  // A fixed linear congruential sequence, so that every run sees the same
  // bytes on every platform.
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  std::size_t column = 0;
  // The longest piece is 12 bytes; past that, the end is filled with line
  // feeds so that no multi-byte character is cut.
  while (banner.size() + 12 < size) {
    if (column >= kColumns) {
      banner += '\n';
      column = 0;
      continue;
    }
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::string_view piece = kPieces[(state >> 33) % std::size(kPieces)];
    banner += piece;
    column += piece.size() >= 3 ? piece.size() / 3 : piece.size();
  }
  banner.resize(size, '\n');
  return banner;
}

}  // namespace bench
