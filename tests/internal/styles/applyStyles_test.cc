#include "internal/styles/applyStyles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"

namespace {

TEST(ApplyStyles, JoinsCodesInDecimalAsStyleSequenceDoes) {
  struct Case {
    std::string_view s;
    std::vector<std::uint64_t> codes;
    std::string_view want;
  };
  const Case cases[] = {
      {"x", {}, "\x1b[mx\x1b[0m"},
      {"x", {0}, "\x1b[0mx\x1b[0m"},
      {"x", {1, 0, 10, 100}, "\x1b[1;0;10;100mx\x1b[0m"},
      {"ab\n", {38, 2, 0, 255, 255}, "\x1b[38;2;0;255;255mab\n\x1b[0m"},
      {"", {18446744073709551615u}, "\x1b[18446744073709551615m\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(styles::ApplyStyles(c.s, c.codes), c.want);
    // The sequences the banner's fast path copies are the same bytes.
    styles::Sequence sequence{"left over", "from before"};
    styles::StyleSequence(c.codes, sequence);
    EXPECT_EQ(sequence.open + std::string(c.s) + sequence.close, c.want);
    EXPECT_EQ(sequence.close, "\x1b[0m");
  }
}

TEST(EscapeANSI, PutsTextBetweenEscapeAndReset) {
  EXPECT_EQ(styles::escapeANSI(""), "\x1b\x1b[0m");
  EXPECT_EQ(styles::escapeANSI("[1mx"), "\x1b[1mx\x1b[0m");
  EXPECT_EQ(styles::escapeANSI("abc"),
            "\x1b"
            "abc\x1b[0m");
}

}  // namespace
