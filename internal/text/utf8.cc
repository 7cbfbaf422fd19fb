/*
 * Decodes and encodes UTF-8 one character at a time, and trims white space by decoded value rather
 * than by byte. Both trims step through the text by the size that DecodeRune gives, which is at
 * least 1 even for a malformed byte, so their loops end. Such a byte decodes to U+FFFD, which is
 * not white space, and is therefore kept.
 */
#include "internal/text/utf8.h"

namespace text {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Rune DecodeRune(std::string_view s) {
  const unsigned char lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return {lead, 1};
  size_t size;
  char32_t value;
  char32_t minimum;
  // 0xC0 and 0xC1 could only begin overlong forms of values below 0x80, so they fall to the last
  // branch, as a stray continuation byte does.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return {kReplacementCharacter, 1};
  }
  if (s.size() < size) return {kReplacementCharacter, 1};
  for (size_t i = 1; i < size; ++i) {
    const unsigned char byte = static_cast<unsigned char>(s[i]);
    if (!isContinuation(byte)) return {kReplacementCharacter, 1};
    value = (value << 6) | (byte & 0x3F);
  }
  // The lead and continuation checks still let bad values through: E0 80 80 decodes to 0, below
  // the minimum of 0x800, ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000.
  if (value < minimum || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return {kReplacementCharacter, 1};
  }
  return {value, size};
}

void AppendRune(std::string& out, char32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

bool IsWhiteSpace(char32_t value) {
  switch (value) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return value >= 0x2000 && value <= 0x200A;
  }
}

std::string_view TrimTrailingWhiteSpace(std::string_view s) {
  // Decoding runs forwards, since a UTF-8 sequence cannot be read reliably
  // from its end; the cut follows the last character that is not white space.
  size_t end = 0;
  size_t pos = 0;
  while (pos < s.size()) {
    const Rune rune = DecodeRune(s.substr(pos));
    pos += rune.size;
    // White space moves only pos, so "a b " ends with end at 3 and pos at 4; text of white space
    // alone leaves end at 0 and gives an empty view.
    if (!IsWhiteSpace(rune.value)) end = pos;
  }
  return s.substr(0, end);
}

std::string_view TrimWhiteSpace(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    const Rune rune = DecodeRune(s.substr(start));
    if (!IsWhiteSpace(rune.value)) break;
    start += rune.size;
  }
  return TrimTrailingWhiteSpace(s.substr(start));
}

}  // namespace text
