#ifndef KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_
#define KAVROLIN_INTERNAL_STYLES_APPLYSTYLES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace styles {

// The byte that starts every escape sequence, ESC.
inline constexpr char escapeCode = '\x1b';

// The room WriteOpening needs for `codes` codes: ESC, "[", "m" and, for
// each code, at most 20 digits and its ";".
constexpr std::size_t OpeningRoom(std::size_t codes) { return 3 + 21 * codes; }

// The decimal digits of every byte value, padded to four bytes, and how
// many of them there are: the banner's codes are all bytes, and copying
// their digits whole is cheaper than dividing them out.
struct ByteDigits {
  char digits[4];
  std::uint8_t size;
};
inline constexpr std::array<ByteDigits, 256> kByteDigits = [] {
  std::array<ByteDigits, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    ByteDigits& entry = table[value];
    if (value >= 100) entry.digits[entry.size++] = char('0' + value / 100);
    if (value >= 10) entry.digits[entry.size++] = char('0' + value / 10 % 10);
    entry.digits[entry.size++] = char('0' + value % 10);
  }
  return table;
}();

// Writes `code` in decimal at `out` and returns the end, for codes of 256
// and more. REQUIRES: room for 20 bytes, the digits of 2^64 - 1.
char* WriteLongCode(std::uint64_t code, char* out);

// Writes `code` in decimal at `out` and returns the end. REQUIRES: room for
// 20 bytes.
inline char* WriteCode(std::uint64_t code, char* out) {
  if (code >= kByteDigits.size()) return WriteLongCode(code, out);
  const ByteDigits& entry = kByteDigits[code];
  std::memcpy(out, entry.digits, sizeof entry.digits);
  return out + entry.size;
}

// Writes "[", the codes in decimal joined by ";", and "m" at `out`; returns
// the end. A list of fixed length is written without a loop, its constant
// codes as constants. REQUIRES: room for 2 + 21 bytes per code.
template <std::size_t Extent>
char* WriteCodeList(std::span<const std::uint64_t, Extent> codes, char* out) {
  *out++ = '[';
  if constexpr (Extent == std::dynamic_extent) {
    for (std::size_t k = 0; k < codes.size(); ++k) {
      if (k > 0) *out++ = ';';
      out = WriteCode(codes[k], out);
    }
  } else {
    // Code by code, the separator before all but the first.
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      ((out = WriteCode(codes[K], K > 0 ? (*out = ';', out + 1) : out)), ...);
    }
    (std::make_index_sequence<Extent>{});
  }
  *out++ = 'm';
  return out;
}

// Writes at `out` the sequence that opens a text styled with `codes` (ESC
// "[", the codes in decimal joined by ";", "m") and returns its end;
// ApplyStyles(s, codes) is that sequence, s and kClosing. With escapeANSI
// this is the one place that spells the escape format: the banner's fast
// path takes its bytes from here, once for every colour, and it is inline so
// that the codes the banner always gives are written as constants. REQUIRES:
// room for OpeningRoom(codes.size()) bytes at `out`.
template <std::size_t Extent>
char* WriteOpening(std::span<const std::uint64_t, Extent> codes, char* out) {
  // escapeANSI's first half, with the code list where ApplyStyles puts it.
  *out++ = escapeCode;
  return WriteCodeList(codes, out);
}

// WriteOpening for a list of any length.
inline char* WriteOpening(std::span<const std::uint64_t> codes, char* out) {
  return WriteOpening<std::dynamic_extent>(codes, out);
}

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
