#include "internal/styles/applyStyles.h"

#include <charconv>

namespace styles {

namespace {

constexpr char escapeCode = '\x1b';
// What follows the second escape code: the reset of every style.
constexpr std::string_view kReset = "[0m";

// Returns "[", the codes in decimal joined by ";", and "m".
std::string codeList(const std::vector<std::uint64_t>& codes) {
  std::string styleCodes = "[";
  for (size_t k = 0; k < codes.size(); ++k) {
    char digits[20];  // 2^64 - 1 has 20 decimal digits
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, codes[k]);
    styleCodes.append(digits, written.ptr);
    if (k + 1 < codes.size()) styleCodes += ';';
  }
  styleCodes += 'm';
  return styleCodes;
}

}  // namespace

Sequence StyleSequence(const std::vector<std::uint64_t>& codes) {
  // escapeANSI's two halves, with the code list where ApplyStyles puts it.
  Sequence sequence;
  sequence.open += escapeCode;
  sequence.open += codeList(codes);
  sequence.close += escapeCode;
  sequence.close += kReset;
  return sequence;
}

std::string ApplyStyles(std::string_view s,
                        const std::vector<std::uint64_t>& codes) {
  std::string styleCodes = codeList(codes);
  styleCodes += s;
  return escapeANSI(styleCodes);
}

std::string escapeANSI(std::string_view s) {
  std::string result;
  result.reserve(s.size() + 1 + 1 + kReset.size());
  result += escapeCode;
  result += s;
  result += escapeCode;
  result += kReset;
  return result;
}

}  // namespace styles
