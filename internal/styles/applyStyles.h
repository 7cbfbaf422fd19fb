#ifndef KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_
#define KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace styles {

// The room WriteOpening needs for `codes` codes: ESC, "[", "m" and, for
// each code, at most 20 digits and its ";".
constexpr std::size_t OpeningRoom(std::size_t codes) { return 3 + 21 * codes; }

// Writes at `out` the sequence that opens a text styled with `codes` (ESC
// "[", the codes in decimal joined by ";", "m") and returns its end;
// ApplyStyles(s, codes) is that sequence, s and kClosing. With escapeANSI
// this is the one place that spells the escape format: the banner's fast
// path takes its bytes from here, once for every colour. REQUIRES: room for
// OpeningRoom(codes.size()) bytes at `out`.
char* WriteOpening(std::span<const std::uint64_t> codes, char* out);

// The sequence that closes every styled text: ESC "[0m".
inline constexpr std::string_view kClosing = "\x1b[0m";

// Returns `s` wrapped in one escape sequence that sets `codes`: ESC "[", the
// codes in decimal joined by ";", "m", then `s` and ESC "[0m". With no codes
// the sequence is ESC "[m". Writes nothing.
std::string ApplyStyles(std::string_view s,
                        const std::vector<std::uint64_t>& codes);

// Returns ESC, `s`, ESC and "[0m", in this order. Writes nothing.
std::string escapeANSI(std::string_view s);

}  // namespace styles

#endif  // KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_
