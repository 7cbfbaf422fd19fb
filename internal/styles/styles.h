#ifndef KAVROLIN_INTERNAL_STYLES_STYLES_H_
#define KAVROLIN_INTERNAL_STYLES_STYLES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace styles {

// One named style: the word that names it and its terminal style code.
struct StyleEntry {
  std::string_view word;
  std::uint64_t code;
};

// The named styles. Lookups are exact and case-sensitive. No word is empty
// and none begins with "#".
inline constexpr std::array<StyleEntry, 29> Styles{{
    {"reset", 0},       {"none", 0},   {"bold", 1},      {"b", 1},
    {"gray", 2},        {"italic", 3}, {"i", 3},         {"underline", 4},
    {"u", 4},           {"blink", 5},  {"inverted", 7},  {"strikethrough", 9},
    {"s", 9},           {"black", 30}, {"bg.black", 40}, {"red", 31},
    {"bg.red", 41},     {"green", 32}, {"bg.green", 42}, {"yellow", 33},
    {"bg.yellow", 43},  {"blue", 34},  {"bg.blue", 44},  {"magenta", 35},
    {"bg.magenta", 45}, {"cyan", 36},  {"bg.cyan", 46},  {"white", 37},
    {"bg.white", 47},
}};

// Returns the style codes of `styleText`, a line of words separated by single
// space bytes, in order: a word of `Styles` gives its code, "#" and
// hexadecimal digits give 38, 2, red, green, blue, and a word holding "bg#"
// gives 48, 2, red, green, blue read from the word without its first three
// bytes (see Hex2rgb). Words shorter than three bytes are only looked up in
// `Styles`; any other word gives nothing. For every colour word whose digits
// cannot be read, writes "cant decode hex\n" to standard output at once.
std::vector<std::uint64_t> GetStyles(std::string_view styleText);

// Returns `s` wrapped by ApplyStyles in the codes that GetStyles finds in
// `styleText`; writes only what GetStyles writes.
std::string Style(std::string_view s, std::string_view styleText);

}  // namespace styles

#endif  // KAVROLIN_INTERNAL_STYLES_STYLES_H_
