#ifndef KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_
#define KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_

#include <cstdint>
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

// Returns the sequences that wrap a text in `codes`; ApplyStyles(s, codes) is
// open, s and close. This is the one place that spells the escape format:
// ApplyStyles and the banner's fast path both take their bytes from here.
// Writes nothing.
Sequence StyleSequence(const std::vector<std::uint64_t>& codes);

// Returns `s` wrapped in one escape sequence that sets `codes`: ESC "[", the
// codes in decimal joined by ";", "m", then `s` and ESC "[0m". With no codes
// the sequence is ESC "[m". Writes nothing.
std::string ApplyStyles(std::string_view s,
                        const std::vector<std::uint64_t>& codes);

// Returns ESC, `s`, ESC and "[0m", in this order. Writes nothing.
std::string escapeANSI(std::string_view s);

}  // namespace styles

#endif  // KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_
