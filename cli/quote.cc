#include "cli/quote.h"

#include "internal/text/printable.h"
#include "internal/text/utf8.h"

namespace cli {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Appends a backslash, `marker` and the lowest `digits` hexadecimal digits of
// `value` in lower case.
void appendEscape(std::string& out, char marker, char32_t value, int digits) {
  out += '\\';
  out += marker;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out += kHexDigits[(value >> shift) & 0xF];
  }
}

// Appends the quoted form of the character `value`; `quote` is the quote
// character that encloses the text.
void appendQuotedRune(std::string& out, char32_t value, char quote) {
  if (value == static_cast<unsigned char>(quote) || value == '\\') {
    out += '\\';
    out += static_cast<char>(value);
    return;
  }
  if (text::IsPrintable(value)) {
    text::AppendRune(out, value);
    return;
  }
  switch (value) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  if (value < 0x20 || value == 0x7F) {
    appendEscape(out, 'x', value, 2);
  } else if (value <= 0xFFFF) {
    appendEscape(out, 'u', value, 4);
  } else {
    appendEscape(out, 'U', value, 8);
  }
}

}  // namespace

std::string QuoteText(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  size_t pos = 0;
  while (pos < s.size()) {
    const text::Rune rune = text::DecodeRune(s.substr(pos));
    // U+FFFD of length one is a byte that starts no well-formed sequence; an
    // encoded U+FFFD uses three bytes and is printable.
    if (rune.value == text::kReplacementCharacter && rune.size == 1) {
      appendEscape(out, 'x', static_cast<unsigned char>(s[pos]), 2);
    } else {
      appendQuotedRune(out, rune.value, '"');
    }
    pos += rune.size;
  }
  out += '"';
  return out;
}

std::string QuoteByte(unsigned char byte) {
  std::string out;
  out += '\'';
  appendQuotedRune(out, byte, '\'');
  out += '\'';
  return out;
}

}  // namespace cli
