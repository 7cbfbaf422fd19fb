#ifndef KAVROLIN_INTERNAL_TEXT_UTF8_H_
#define KAVROLIN_INTERNAL_TEXT_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
// U+FFFD in UTF-8.
inline constexpr std::string_view kReplacementBytes = "\xef\xbf\xbd";

// One decoded character and the number of bytes it used.
struct Rune {
  char32_t value;
  size_t size;
};

// Decodes the character at the start of `s`. A complete, well-formed UTF-8
// sequence (shortest form, no surrogate, at most U+10FFFF) gives its value;
// any other byte gives U+FFFD and uses that one byte.
// REQUIRES: !s.empty()
Rune DecodeRune(std::string_view s);

// Appends the UTF-8 encoding of `value` to `out`.
// REQUIRES: value is at most U+10FFFF and not a surrogate.
void AppendRune(std::string& out, char32_t value);

// Returns whether `value` has the Unicode White_Space property.
bool IsWhiteSpace(char32_t value);

// Returns `s` without the white space at its end, decoded from UTF-8.
std::string_view TrimTrailingWhiteSpace(std::string_view s);

// Returns `s` without the white space at either end, decoded from UTF-8.
std::string_view TrimWhiteSpace(std::string_view s);

}  // namespace text

#endif  // KAVROLIN_INTERNAL_TEXT_UTF8_H_
