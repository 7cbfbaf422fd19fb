/*
 * Table-driven checks of the UTF-8 decoder, the encoder and white space trimming. Each test walks
 * its own table, with the input of the current case in the failure trace. The two decoder tests
 * complement each other: well-formed sequences must come back whole, malformed ones as a
 * replacement of one byte.
 */
#include "internal/text/utf8.h"

#include <string>
#include <string_view>

#include "gtest/gtest.h"

namespace {

// The values sit on both sides of each length change (0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
// 0x10000) and of the surrogate gap. In C3 A9 the lead byte gives 3 and the next 0x29, so 3 * 64 +
// 0x29 is 0xE9, and size 2 leaves the z alone.
TEST(DecodeRune, TakesWellFormedSequencesWhole) {
  struct Case {
    std::string_view s;
    char32_t value;
    size_t size;
  };
  // NUL needs an explicit length, since a view built from a plain literal ends at the first zero
  // byte.
  const Case cases[] = {
      {std::string_view("\0", 1), 0x00, 1},
      {"a", 'a', 1},
      {"\x7f", 0x7F, 1},
      {"\xc2\x80", 0x80, 2},
      {"\xc3\xa9z", 0xE9, 2},
      {"\xdf\xbf", 0x7FF, 2},
      {"\xe0\xa0\x80", 0x800, 3},
      {"\xe2\x96\x88", 0x2588, 3},
      {"\xed\x9f\xbf", 0xD7FF, 3},
      {"\xee\x80\x80", 0xE000, 3},
      {"\xef\xbf\xbd", 0xFFFD, 3},
      {"\xef\xbf\xbf", 0xFFFF, 3},
      {"\xf0\x90\x80\x80", 0x10000, 4},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s));
    const text::Rune rune = text::DecodeRune(c.s);
    EXPECT_EQ(rune.value, c.value);
    EXPECT_EQ(rune.size, c.size);
  }
}

// Size 1 lets a caller go on at the very next byte, and tells a bad byte from a real U+FFFD, which
// has size 3.
TEST(DecodeRune, TakesEveryOtherByteAsOneReplacementCharacter) {
  // An overlong form carries a value that fits fewer bytes: E0 9F BF would give 0x7FF, which two
  // bytes hold.
  const std::string_view cases[] = {
      "\x80",              // stray continuation byte
      "\xbf",              //
      "\xc0\x80",          // overlong forms
      "\xc1\xbf",          //
      "\xe0\x9f\xbf",      //
      "\xf0\x8f\xbf\xbf",  //
      "\xed\xa0\x80",      // surrogates
      "\xed\xbf\xbf",      //
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xf5\x80\x80\x80",  // lead bytes that never start a sequence
      "\xf8\x88\x80\x80\x80",
      "\xfe",
      "\xff",
      "\xc3",          // cut short
      "\xe2\x82",      //
      "\xf0\x9f\x98",  //
      "\xc3z",         // broken by a byte that is no continuation
      "\xe2\x82z",     //
      "\xe2\xc3\xa9",  //
  };
  for (const std::string_view s : cases) {
    SCOPED_TRACE(testing::PrintToString(s));
    const text::Rune rune = text::DecodeRune(s);
    EXPECT_EQ(rune.value, text::kReplacementCharacter);
    EXPECT_EQ(rune.size, 1u);
  }
}

TEST(AppendRune, WritesTheShortestForm) {
  struct Case {
    char32_t value;
    std::string_view bytes;
  };
  const Case cases[] = {
      {'a', "a"},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xFFFD, "\xef\xbf\xbd"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.value));
    // The leading x shows that the call appends and leaves earlier bytes as they were.
    std::string out = "x";
    text::AppendRune(out, c.value);
    EXPECT_EQ(out.substr(0, 1), "x");
    EXPECT_EQ(std::string_view(out).substr(1), c.bytes);
  }
}

TEST(TrimWhiteSpace, CutsUnicodeWhiteSpaceFromTheEnds) {
  struct Case {
    std::string_view s;
    std::string_view both;
    std::string_view trailing;
  };
  // E2 80 8A is white space and E2 80 8B is not, so a match has to take in the last byte of a
  // sequence.
  const Case cases[] = {
      {"", "", ""},
      {" \t\n\v\f\r", "", ""},
      {"  a b  ", "a b", "  a b"},
      {"\xc2\xa0x\xe3\x80\x80", "x", "\xc2\xa0x"},
      {"\xc2\x85x\xe2\x80\xa8\xe2\x80\xa9", "x", "\xc2\x85x"},
      {"\xe1\x9a\x80x\xe2\x80\x80\xe2\x80\x8a", "x", "\xe1\x9a\x80x"},
      {"\xe2\x80\xaf\xe2\x81\x9fx ", "x", "\xe2\x80\xaf\xe2\x81\x9fx"},
      // Not white space: zero width space, Mongolian vowel separator, the
      // information separators, a bad byte.
      {"\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b",
       "\xe2\x80\x8bx\xe2\x80\x8b"},
      {"\xe1\xa0\x8e", "\xe1\xa0\x8e", "\xe1\xa0\x8e"},
      {"\x1c\x1f", "\x1c\x1f", "\x1c\x1f"},
      {" \xff ", "\xff", " \xff"},
      // A cut sequence before a space is kept and the space still goes.
      {"x\xe2\x80 ", "x\xe2\x80", "x\xe2\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s));
    EXPECT_EQ(text::TrimWhiteSpace(c.s), c.both);
    EXPECT_EQ(text::TrimTrailingWhiteSpace(c.s), c.trailing);
  }
}

}  // namespace
