#include "internal/styles/applyStyles.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>

namespace styles {

namespace {

constexpr char escapeCode = '\x1b';

// The decimal digits of every byte value, padded to four bytes, and how
// many of them there are: the banner's codes are all bytes, and copying
// their digits whole is cheaper than dividing them out.
struct ByteDigits {
  char digits[4];
  std::uint8_t size;
};
constexpr std::array<ByteDigits, 256> kByteDigits = [] {
  std::array<ByteDigits, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    ByteDigits& entry = table[value];
    if (value >= 100) entry.digits[entry.size++] = char('0' + value / 100);
    if (value >= 10) entry.digits[entry.size++] = char('0' + value / 10 % 10);
    entry.digits[entry.size++] = char('0' + value % 10);
  }
  return table;
}();

// Writes "[", the codes in decimal joined by ";", and "m" at `out`; returns
// the end. REQUIRES: room for 2 + 21 bytes per code.
char* writeCodeList(std::span<const std::uint64_t> codes, char* out) {
  *out++ = '[';
  for (std::size_t k = 0; k < codes.size(); ++k) {
    if (k > 0) *out++ = ';';
    if (codes[k] < kByteDigits.size()) {
      const ByteDigits& entry = kByteDigits[codes[k]];
      std::memcpy(out, entry.digits, sizeof entry.digits);
      out += entry.size;
    } else {
      // 2^64 - 1 has 20 decimal digits.
      out = std::to_chars(out, out + 20, codes[k]).ptr;
    }
  }
  *out++ = 'm';
  return out;
}

// Appends the code list to `styleCodes`. A short list goes through a buffer
// on the stack.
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

char* WriteOpening(std::span<const std::uint64_t> codes, char* out) {
  // escapeANSI's first half, with the code list where ApplyStyles puts it.
  *out++ = escapeCode;
  return writeCodeList(codes, out);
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
  result.reserve(s.size() + 1 + kClosing.size());
  result += escapeCode;
  result += s;
  result += kClosing;
  return result;
}

}  // namespace styles
