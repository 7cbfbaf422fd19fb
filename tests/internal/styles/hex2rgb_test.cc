/*
 * Checks the parsing of bare hexadecimal text into red, green and blue, first with numbers that
 * fit in 32 bits, then with text that must fail with a message, zeroed channels and nothing
 * printed.
 */
#include "internal/styles/hex2rgb.h"

#include <ostream>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "tests/support/capture.h"

namespace styles {

// Lets GoogleTest show an Rgb in failure messages.
void PrintTo(const Rgb& rgb, std::ostream* os) {
  *os << "{" << rgb.Red << ", " << rgb.Green << ", " << rgb.Blue << "}";
}

}  // namespace styles

namespace {

TEST(Hex2rgb, ReadsHexadecimalNumbersBelowTwoToThe32) {
  struct Case {
    std::string_view hex;
    styles::Rgb rgb;
  };
  // Blue is the low byte, green the next, and red all that remains, so red can pass 255: 1234567
  // splits into 0x123, 0x45 and 0x67, which is 291, 69, 103.
  const Case cases[] = {
      {"ffffff", {255, 255, 255}},
      {"FF00aa", {255, 0, 170}},
      {"0", {0, 0, 0}},
      {"fff", {0, 15, 255}},
      {"ab", {0, 0, 171}},
      {"1234567", {291, 69, 103}},
      {"ffffffff", {65535, 255, 255}},
      {"00000000ff", {0, 0, 255}},
      {"000000000000000000000000000000000000001", {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    auto [rgb, err] = styles::Hex2rgb(c.hex);
    EXPECT_TRUE(err.ok()) << err.message;
    EXPECT_EQ(rgb, c.rgb);
  }
}

TEST(Hex2rgb, RejectsEverythingElseWithZerosAndNoOutput) {
  // 100000000 is 2^32, one past the largest number accepted.
  const std::string_view cases[] = {
      "",     "zz",  "100000000", "ffffffff0", "-1",   "+1",
      "0x12", " 12", "12 ",       "12g",       "#123", "1_000",
  };
  for (const std::string_view hex : cases) {
    SCOPED_TRACE(hex);
    // Starts at ones, so the zeros expected below must come from the call.
    styles::Rgb rgb{1, 1, 1};
    sys::Error err;
    const std::string out = testsupport::CaptureStdout([&] {
      auto result = styles::Hex2rgb(hex);
      rgb = result.value;
      err = std::move(result.error);
    });
    EXPECT_FALSE(err.ok());
    EXPECT_NE(err.message, "");
    EXPECT_EQ(rgb, (styles::Rgb{0, 0, 0}));
    EXPECT_EQ(out, "");
  }
}

}  // namespace
