#include "gradient/gradient.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "gradient/coloredRuns.h"
#include "internal/color/hex.h"
#include "internal/styles/styles.h"
#include "internal/sys/write.h"
#include "internal/text/countBytes.h"
#include "internal/text/utf8.h"

namespace gradient {

namespace {

// Returns the step from one character's position to the next: 1 / max, where
// max counts the bytes without spaces, less one; the loop steps per
// character. None where max <= 0, where the text is left as it is.
std::optional<double> stepFor(std::string_view s) {
  const std::size_t spaces =
      text::CountBytes(s, [](unsigned char c) { return c == ' '; });
  const std::int64_t max = static_cast<std::int64_t>(s.size() - spaces) - 1;
  if (max <= 0) return std::nullopt;
  return 1.0 / static_cast<double>(max);
}

}  // namespace

std::string Gradient::Apply(std::string_view text) const {
  return applyGradient(text, gradient, styles);
}

void Gradient::Print(std::string_view text) const {
  // The banner path reports nothing, so the failure makes no message; a
  // closed pipe still ends the process through SIGPIPE inside the write.
  (void)sys::WriteAll(sys::kStdout, colorText(text, gradient, styles).view());
}

std::string applyGradient(std::string_view s, const color::LinearGradient& grad,
                          const std::vector<std::string>& styles) {
  ColoredText colored = colorText(s, grad, styles);
  if (colored.way == ColoredText::Way::kStyled) {
    return std::move(colored.styled);
  }
  return std::string(colored.view());
}

ColoredText colorText(std::string_view s, const color::LinearGradient& grad,
                      const std::vector<std::string>& styles) {
  ColoredText colored;
  const std::optional<double> diff = stepFor(s);
  if (!diff) {
    colored.asItIs = s;
  } else if (styles.empty()) {
    colored.way = ColoredText::Way::kRuns;
    colored.runs = coloredRuns(s, grad, *diff);
  } else {
    colored.way = ColoredText::Way::kStyled;
    colored.styled = applyStyleTexts(s, grad, styles, *diff);
  }
  return colored;
}

std::string applyStyleTexts(std::string_view s,
                            const color::LinearGradient& grad,
                            const std::vector<std::string>& styles,
                            double diff) {
  // The style words joined by spaces, then the space before the colour word.
  std::string prefix;
  for (size_t k = 0; k < styles.size(); ++k) {
    if (k > 0) prefix += ' ';
    prefix += styles[k];
  }
  prefix += ' ';

  std::string result;
  std::string character;
  std::string styleText;
  double i = 0.0;
  for (size_t pos = 0; pos < s.size();) {
    const text::Rune rune = text::DecodeRune(s.substr(pos));
    pos += rune.size;
    styleText = prefix;
    styleText += color::Hex(grad.At(i));
    character.clear();
    text::AppendRune(character, rune.value);
    result += styles::Style(character, styleText);
    // Carried by addition, never recomputed from a count: the rounding of
    // the sum decides colour bytes on long texts.
    i += diff;
  }
  return result;
}

}  // namespace gradient
