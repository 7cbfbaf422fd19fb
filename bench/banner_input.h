#ifndef KAVROLIN_BENCH_BANNER_INPUT_H_
#define KAVROLIN_BENCH_BANNER_INPUT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

// The kinds of benchmark banner: well-formed UTF-8, and the ways a banner
// can hold bytes that decode to U+FFFD.
enum class BannerKind {
  kWhole,           // cut at whole characters, the end filled with line feeds
  kCut,             // the same pieces cut at the byte the size falls on,
                    // ending in the first byte of a block where that is
                    // between two characters
  kBadEnd,          // the whole banner one byte shorter, then one 0xFF byte
  kBadStart,        // one 0xFF byte, then the whole banner one byte shorter
  kBadPerThousand,  // one 0xFF byte in every 1,000 bytes, near each middle
  kLatin1,          // the same art in Latin-1: every accented letter is bad
};

struct BannerKindName {
  std::string_view name;
  BannerKind kind;
};

// The kinds by the names that kavrolin_make_banner takes.
inline constexpr BannerKindName kBannerKinds[] = {
    {"whole", BannerKind::kWhole},
    {"cut", BannerKind::kCut},
    {"bad-end", BannerKind::kBadEnd},
    {"bad-start", BannerKind::kBadStart},
    {"bad-1000", BannerKind::kBadPerThousand},
    {"latin1", BannerKind::kLatin1},
};

// Returns a banner of exactly `size` bytes of the given kind, the same for
// every call with the same arguments: lines of 72 columns of ASCII art, runs
// of spaces and runs of full blocks (U+2588; accented Latin-1 letters in
// kLatin1), each line ended by a line feed.
std::string BenchBanner(std::size_t size, BannerKind kind = BannerKind::kWhole);

// Returns the number of bytes of `text` that do not start a well-formed
// UTF-8 sequence, each of which kavrolin writes as U+FFFD.
std::size_t CountBadBytes(std::string_view text);

}  // namespace bench

#endif  // KAVROLIN_BENCH_BANNER_INPUT_H_
