/*
 * Builds styled text from the inside out: ApplyStyles puts the code list before the text, then
 * escapeANSI adds the leading ESC and the closing sequence, so the list itself carries no ESC.
 */
#include "internal/styles/applyStyles.h"

#include <charconv>
#include <cstddef>

namespace styles {

namespace {

// Appends "[", `codes` in decimal joined by ";" and "m" to `styleCodes`. A
// short list goes through a buffer on the stack.
void appendCodeList(std::span<const std::uint64_t> codes,
                    std::string& styleCodes) {
  constexpr std::size_t kShortList = 8;
  if (codes.size() <= kShortList) {
    char buffer[2 + kShortList * 21];
    styleCodes.append(buffer, WriteCodeList(codes, buffer));
    return;
  }
  const std::size_t start = styleCodes.size();
  // Room for the worst case, 21 bytes per code, is cut back below to what was written; start is an
  // index because resize may move the bytes.
  styleCodes.resize(start + 2 + codes.size() * 21);
  char* end = WriteCodeList(codes, styleCodes.data() + start);
  styleCodes.resize(static_cast<std::size_t>(end - styleCodes.data()));
}

}  // namespace

char* WriteLongCode(std::uint64_t code, char* out) {
  return std::to_chars(out, out + 20, code).ptr;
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
  // Room for ESC, the text and kClosing, so the appends below don't reallocate.
  result.reserve(s.size() + 1 + kClosing.size());
  result += escapeCode;
  result += s;
  result += kClosing;
  return result;
}

}  // namespace styles
