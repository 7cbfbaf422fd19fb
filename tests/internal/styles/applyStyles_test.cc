#include "internal/styles/applyStyles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"

namespace {

TEST(ApplyStyles, JoinsCodesInDecimalAsWriteOpeningDoes) {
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
      // Around the end of the digit table for bytes.
      {"y", {9, 99, 255, 256, 1000}, "\x1b[9;99;255;256;1000my\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(styles::ApplyStyles(c.s, c.codes), c.want);
    // The opening the banner's fast path copies gives the same bytes, and
    // writes no more than the room it asks for.
    std::string opening(styles::OpeningRoom(c.codes.size()) + 1, '#');
    char* end = styles::WriteOpening(c.codes, opening.data());
    ASSERT_LE(end - opening.data(),
              static_cast<std::ptrdiff_t>(styles::OpeningRoom(c.codes.size())));
    EXPECT_EQ(opening.back(), '#');
    opening.resize(static_cast<std::size_t>(end - opening.data()));
    EXPECT_EQ(opening + std::string(c.s) + std::string(styles::kClosing),
              c.want);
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
