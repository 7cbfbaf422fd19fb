// Checks the generated printable table against ICU's general categories for
// every code point. ICU is used by this test only; the program never links
// it.

#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <string>

#include "gtest/gtest.h"
#include "internal/text/printable.h"

namespace {

// ICU's answer: a letter, mark, number, punctuation character or symbol, or
// the ASCII blank.
bool icuPrintable(UChar32 c) {
  if (c == 0x20) return true;
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
      return true;
    default:
      return false;
  }
}

TEST(IsPrintable, IcuKnowsTheSameUnicodeVersion) {
  // The table is made from Unicode 15.0; an ICU of another version would
  // disagree on the characters added since.
  UVersionInfo version;
  u_getUnicodeVersion(version);
  EXPECT_EQ(version[0], 15);
  EXPECT_EQ(version[1], 0);
}

TEST(IsPrintable, AgreesWithIcuForEveryCodePoint) {
  int mismatches = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const bool expected = icuPrintable(c);
    if (text::IsPrintable(static_cast<char32_t>(c)) != expected) {
      // Name a few mismatches rather than flooding the output.
      if (++mismatches <= 20) {
        ADD_FAILURE() << "U+" << std::hex << c << ": ICU says "
                      << (expected ? "printable" : "not printable");
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_FALSE(text::IsPrintable(0x110000));
}

}  // namespace
