#include "internal/styles/applyStyles.h"

#include <charconv>
#include <cstddef>

namespace styles {

namespace {

constexpr char escapeCode = '\x1b';
// What follows the second escape code: the reset of every style.
constexpr std::string_view kReset = "[0m";

// Writes "[", the codes in decimal joined by ";", and "m" at `out`; returns
// the end. REQUIRES: room for 2 + 21 bytes per code.
char* writeCodeList(std::span<const std::uint64_t> codes, char* out) {
  *out++ = '[';
  for (size_t k = 0; k < codes.size(); ++k) {
    if (k > 0) *out++ = ';';
    // 2^64 - 1 has 20 decimal digits.
    out = std::to_chars(out, out + 20, codes[k]).ptr;
  }
  *out++ = 'm';
  return out;
}

// Appends the code list to `styleCodes`. A short list goes through a buffer
// on the stack, since the banner asks for one at every change of colour.
void appendCodeList(std::span<const std::uint64_t> codes,
                    std::string& styleCodes) {
  constexpr std::size_t kShortList = 8;
  if (codes.size() <= kShortList) {
    char buffer[2 + kShortList * 21];
    styleCodes.append(buffer, writeCodeList(codes, buffer));
    return;
  }
  const std::size_t start = styleCodes.size();
  styleCodes.resize(start + 2 + codes.size() * 21);
  char* end = writeCodeList(codes, styleCodes.data() + start);
  styleCodes.resize(static_cast<std::size_t>(end - styleCodes.data()));
}

}  // namespace

void StyleSequence(std::span<const std::uint64_t> codes, Sequence& sequence) {
  // escapeANSI's two halves, with the code list where ApplyStyles puts it.
  sequence.open.assign(1, escapeCode);
  appendCodeList(codes, sequence.open);
  sequence.close.assign(1, escapeCode);
  sequence.close += kReset;
}

std::string ApplyStyles(std::string_view s,
                        const std::vector<std::uint64_t>& codes) {
  std::string styleCodes;
  appendCodeList(codes, styleCodes);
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
