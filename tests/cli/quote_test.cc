#include "cli/quote.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(QuoteText, EscapesWhatIsNotPrintable) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain words", R"("plain words")"},
      {R"(say "hi" \ 'x')", R"("say \"hi\" \\ 'x'")"},
      {"\a\b\t\n\v\f\r", R"("\a\b\t\n\v\f\r")"},
      {std::string("\0\x01\x1f\x7f", 4), R"("\x00\x01\x1f\x7f")"},
      // Letters, marks, symbols and punctuation beyond ASCII stay as they
      // are, an encoded U+FFFD among them.
      {"\xc3\xa9 e\xcc\x81 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd",
       "\"\xc3\xa9 e\xcc\x81 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd\""},
      // C1 control, no-break space, soft hyphen, line separator, zero-width
      // space, byte order mark, private use, unassigned.
      {"\xc2\x85\xc2\xa0\xc2\xad\xe2\x80\xa8\xe2\x80\x8b\xef\xbb\xbf"
       "\xee\x80\x80\xcd\xb8",
       R"("\u0085\u00a0\u00ad\u2028\u200b\ufeff\ue000\u0378")"},
      {"\xf3\xa0\x80\x81\xf4\x8f\xbf\xbf", R"("\U000e0001\U0010ffff")"},
      // Around the end of the four-digit form: U+FFFF, the last code point
      // it takes, and an unassigned U+1000C after the printable U+10000.
      {"\xef\xbf\xbf", R"("\uffff")"},
      {"\xf0\x90\x80\x80\xf0\x90\x80\x8c", "\"\xf0\x90\x80\x80\\U0001000c\""},
      // Bytes that start no well-formed sequence: a stray continuation, a
      // lone lead byte, an overlong form, an encoded surrogate, a cut-off
      // sequence at the end.
      {"\x80x\xc3(\xc0\xaf\xed\xa0\x80\xe2\x82",
       R"("\x80x\xc3(\xc0\xaf\xed\xa0\x80\xe2\x82")"},
      {"\xff\xfe", R"("\xff\xfe")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(cli::QuoteText(c.text), c.quoted);
  }
}

TEST(QuoteByte, TakesTheByteAsACharacterUpTo255) {
  struct Case {
    unsigned char byte;
    std::string quoted;
  };
  const Case cases[] = {
      {'v', "'v'"},
      {'=', "'='"},
      {' ', "' '"},
      {'\'', R"('\'')"},
      {'"', R"('"')"},
      {'\\', R"('\\')"},
      {'\n', R"('\n')"},
      {0x00, R"('\x00')"},
      {0x1b, R"('\x1b')"},
      {0x7f, R"('\x7f')"},
      {0x80, R"('\u0080')"},
      {0x9f, R"('\u009f')"},
      {0xa0, R"('\u00a0')"},
      {0xad, R"('\u00ad')"},
      // The first byte of "é" in UTF-8 reads as U+00C3.
      {0xc3, "'\xc3\x83'"},
      {0xff, "'\xc3\xbf'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(cli::QuoteByte(c.byte), c.quoted);
  }
}

}  // namespace
