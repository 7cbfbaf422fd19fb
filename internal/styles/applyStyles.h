#ifndef KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_
#define KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace styles {

// The two escape sequences around a styled text: `open` sets the codes
// (ESC "[", the codes in decimal joined by ";", "m") and `close` resets them
// (ESC "[0m").
struct Sequence {
  std::string open;
  std::string close;
};

// Sets `sequence` to the sequences that wrap a text in `codes`, reusing its
// storage; ApplyStyles(s, codes) is open, s and close. With escapeANSI this is
// the one place that spells the escape format: the banner's fast path takes
// its bytes from here, once for every colour. Writes nothing.
void StyleSequence(std::span<const std::uint64_t> codes, Sequence& sequence);

// Returns `s` wrapped in one escape sequence that sets `codes`: ESC "[", the
// codes in decimal joined by ";", "m", then `s` and ESC "[0m". With no codes
// the sequence is ESC "[m". Writes nothing.
std::string ApplyStyles(std::string_view s,
                        const std::vector<std::uint64_t>& codes);

// Returns ESC, `s`, ESC and "[0m", in this order. Writes nothing.
std::string escapeANSI(std::string_view s);

}  // namespace styles

#endif  // KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_
