#include "internal/styles/styles.h"

#include "internal/styles/applyStyles.h"
#include "internal/styles/hex2rgb.h"
#include "internal/sys/write.h"

namespace styles {

namespace {

// Appends the code of `word` to `codes` if `word` is a key of Styles.
void appendNamedStyle(std::string_view word,
                      std::vector<std::uint64_t>& codes) {
  for (const StyleEntry& entry : Styles) {
    if (entry.word == word) {
      codes.push_back(entry.code);
      return;
    }
  }
}

// Appends `selector` (38 foreground, 48 background), 2 and the colour read
// from `hex` to `codes`; if `hex` cannot be read, appends nothing and writes
// the diagnostic line to standard output.
void appendColor(std::uint64_t selector, std::string_view hex,
                 std::vector<std::uint64_t>& codes) {
  auto [rgb, err] = Hex2rgb(hex);
  if (!err.ok()) {
    // The line is the only report a bad colour word gets, and it is not an
    // error for the caller; a failed write of it is dropped too.
    (void)sys::WriteAll(sys::kStdout, "cant decode hex\n");
    return;
  }
  codes.insert(codes.end(), {selector, 2, rgb.Red, rgb.Green, rgb.Blue});
}

}  // namespace

std::vector<std::uint64_t> GetStyles(std::string_view styleText) {
  std::vector<std::uint64_t> codes;
  // Every space ends a word, so neighbouring spaces and spaces at either end
  // give empty words, and the empty text gives one empty word.
  size_t start = 0;
  while (true) {
    const size_t end = styleText.find(' ', start);
    const std::string_view word = styleText.substr(
        start, end == std::string_view::npos ? end : end - start);
    // Words shorter than three bytes are only looked up by name.
    const bool mayBeColor = word.size() >= 3;
    if (mayBeColor && word[0] == '#') {
      appendColor(38, word.substr(1), codes);
    } else if (mayBeColor && word.find("bg#") != std::string_view::npos) {
      // The first three bytes are dropped wherever "bg#" stands, so
      // "xbg#ff0000" leaves "#ff0000", which does not read.
      appendColor(48, word.substr(3), codes);
    } else {
      appendNamedStyle(word, codes);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return codes;
}

std::string Style(std::string_view s, std::string_view styleText) {
  return ApplyStyles(s, GetStyles(styleText));
}

}  // namespace styles
