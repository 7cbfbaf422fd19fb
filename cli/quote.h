#ifndef KAVROLIN_CLI_QUOTE_H_
#define KAVROLIN_CLI_QUOTE_H_

#include <string>
#include <string_view>

namespace cli {

// Returns `s` in double quotes, as error messages show values and flag
// labels. Inside the quotes a double quote or backslash gets a backslash in
// front; a printable character (see text::IsPrintable) stands unchanged; codes
// 7 to 13 become \a \b \t \n \v \f \r; other codes below 32 and 127 become \x
// and two lower-case hexadecimal digits; any other character becomes \u and
// four digits, or \U and eight above U+FFFF; and a byte that starts no
// well-formed UTF-8 sequence becomes \x and its two digits.
std::string QuoteText(std::string_view s);

// Returns the single byte `byte` in single quotes, taking it as the character
// whose code is the byte's value (0 to 255), by the rules of QuoteText except
// that the single quote, not the double quote, gets a backslash. For 0xC3 it
// returns "'Ã'" (the character U+00C3 encoded in UTF-8).
std::string QuoteByte(unsigned char byte);

}  // namespace cli

#endif  // KAVROLIN_CLI_QUOTE_H_
