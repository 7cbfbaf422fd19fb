#ifndef KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_
#define KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace styles {

// Returns `s` wrapped in one escape sequence that sets `codes`: ESC "[", the
// codes in decimal joined by ";", "m", then `s` and ESC "[0m". With no codes
// the sequence is ESC "[m". Writes nothing.
std::string ApplyStyles(std::string_view s,
                        const std::vector<std::uint64_t>& codes);

// Returns ESC, `s`, ESC and "[0m", in this order. Writes nothing.
std::string escapeANSI(std::string_view s);

}  // namespace styles

#endif  // KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_
