#include "bench/banner_input.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "internal/text/utf8.h"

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

// The same art written in Latin-1, letters in place of the blocks. Every
// letter is a byte from 0xC0 up, which never continues a UTF-8 sequence, so
// each is one bad byte whatever stands beside it.
constexpr std::string_view kLatin1Pieces[] = {
    "\xe9",  // e acute
    "\xe0\xe8", "\xfc\xf6\xe4\xdf",
    " ",        "  ",
    "    ",     "/",
    "\\",       "_",
    "|",        "#",
    "o",        "=",
};

constexpr std::size_t kColumns = 72;
// The longest piece, in bytes.
constexpr std::size_t kLongestPiece = 12;
constexpr char kBadByte = '\xff';

// Appends pieces to `banner` until it holds `size` bytes. With `whole`, it
// stops before a piece could cross `size` and fills the rest with line
// feeds, so that no character is cut; otherwise the last piece is cut where
// `size` falls. With `badEvery`, one kBadByte goes in after the first piece
// that ends at or past the middle of each block of that many bytes.
void appendPieces(std::string& banner, std::size_t size,
                  std::span<const std::string_view> pieces, bool whole,
                  std::size_t badEvery = 0) {
  // A fixed linear congruential sequence, so that every run sees the same
  // bytes on every platform.
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  std::size_t column = 0;
  std::size_t nextBad = badEvery / 2;
  const std::size_t end = banner.size() + size;
  while (whole ? banner.size() + kLongestPiece < end : banner.size() < end) {
    if (badEvery != 0 && banner.size() >= nextBad) {
      banner += kBadByte;
      nextBad += badEvery;
      continue;
    }
    if (column >= kColumns) {
      banner += '\n';
      column = 0;
      continue;
    }
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::string_view piece = pieces[(state >> 33) % pieces.size()];
    banner += piece;
    // A piece of three bytes or more counts a third of its bytes, the width
    // of a run of blocks.
    column += piece.size() >= 3 ? piece.size() / 3 : piece.size();
  }
  banner.resize(end, '\n');
}

}  // namespace

std::string BenchBanner(std::size_t size, BannerKind kind) {
  std::string banner;
  banner.reserve(size);
  const std::size_t shorter = size > 0 ? size - 1 : 0;
  switch (kind) {
    case BannerKind::kWhole:
      appendPieces(banner, size, kPieces, true);
      break;
    case BannerKind::kCut:
      appendPieces(banner, size, kPieces, false);
      // Where the size falls between two characters, the last byte becomes
      // the first of a block, so that the end is always a cut character.
      if (size > 0 && CountBadBytes(banner) == 0) banner.back() = '\xe2';
      break;
    case BannerKind::kBadEnd:
      appendPieces(banner, shorter, kPieces, true);
      if (size > 0) banner += kBadByte;
      break;
    case BannerKind::kBadStart:
      if (size > 0) banner += kBadByte;
      appendPieces(banner, shorter, kPieces, true);
      break;
    case BannerKind::kBadPerThousand:
      appendPieces(banner, size, kPieces, true, 1000);
      break;
    case BannerKind::kLatin1:
      appendPieces(banner, size, kLatin1Pieces, true);
      break;
  }
  return banner;
}

std::size_t CountBadBytes(std::string_view text) {
  std::size_t bad = 0;
  while (!text.empty()) {
    const text::Rune rune = text::DecodeRune(text);
    // A well-formed U+FFFD uses three bytes; a bad byte uses one.
    bad += rune.value == text::kReplacementCharacter && rune.size == 1;
    text.remove_prefix(rune.size);
  }
  return bad;
}

}  // namespace bench
