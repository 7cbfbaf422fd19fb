#include "internal/text/printable.h"

#include "gtest/gtest.h"

namespace {

// A few code points from each side of the rule; tests/unicode compares the
// whole table with ICU.
TEST(IsPrintable, FollowsTheGeneralCategory) {
  struct Case {
    char32_t value;
    bool printable;
  };
  const Case cases[] = {
      {U' ', true},      {U'~', true},
      {U'A', true},      {0x0300, true},  // combining grave accent (Mn)
      {0x00B2, true},                     // superscript two (No)
      {0x00A6, true},                     // broken bar (So)
      {0x1F600, true},                    // emoji (So)
      {0x31350, true},  // CJK extension H, new in Unicode 15.0
      {0x0000, false},   {0x001F, false},
      {0x007F, false},   {0x0085, false},  // C1 control
      {0x00A0, false},                     // no-break space (Zs)
      {0x3000, false},                     // ideographic space (Zs)
      {0x00AD, false},                     // soft hyphen (Cf)
      {0x2028, false},                     // line separator (Zl)
      {0x2029, false},                     // paragraph separator (Zp)
      {0x0378, false},                     // unassigned
      {0x2FFC, false},                     // unassigned until Unicode 15.1
      {0xD800, false},                     // surrogate
      {0xE000, false},                     // private use
      {0x10FFFF, false},                   // noncharacter
      {0x110000, false},                   // beyond Unicode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.value));
    EXPECT_EQ(text::IsPrintable(c.value), c.printable);
  }
}

}  // namespace
