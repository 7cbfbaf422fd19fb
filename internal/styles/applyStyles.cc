#include "internal/styles/applyStyles.h"

#include <charconv>

namespace styles {

std::string ApplyStyles(std::string_view s,
                        const std::vector<std::uint64_t>& codes) {
  std::string styleCodes = "[";
  for (size_t k = 0; k < codes.size(); ++k) {
    char digits[20];  // 2^64 - 1 has 20 decimal digits
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, codes[k]);
    styleCodes.append(digits, written.ptr);
    if (k + 1 < codes.size()) styleCodes += ';';
  }
  styleCodes += 'm';
  styleCodes += s;
  return escapeANSI(styleCodes);
}

std::string escapeANSI(std::string_view s) {
  constexpr char escapeCode = '\x1b';
  std::string result;
  result.reserve(s.size() + 5);
  result += escapeCode;
  result += s;
  result += escapeCode;
  result += "[0m";
  return result;
}

}  // namespace styles
