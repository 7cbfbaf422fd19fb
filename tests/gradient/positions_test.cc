// The walk along the gradient must land where one addition per character
// lands, bit for bit, whatever it skips.
#include "gradient/positions.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "gtest/gtest.h"

namespace {

gradient::Walk addedOneByOne(gradient::Walk w, double diff, double limit,
                             std::size_t last) {
  while (w.count < last && w.t <= limit) {
    w.t += diff;
    ++w.count;
  }
  return w;
}

// Steps of banners' sizes and others: exact powers of two, thirds, steps
// that take a million characters to reach 1 (walked here to past 1/4 only,
// so that every case does bounded work), steps whose sums are ties
// (half a unit left over) from 1/128, 1/4 and 1/2 on, a step past every
// limit and one too small to skip with.
const double kSteps[] = {1.0 / 1000,
                         1.0 / 1024,
                         1.0 / 3,
                         1.0 / ((1 << 20) - 1),
                         1e-6,
                         0x1p-12 + 0x1p-60,
                         0x1p-10 + 0x1p-55,
                         0x1p-10 + 0x1p-54,
                         3.0,
                         5e-324};

// Returns a walk, starting some twenty steps below 1/4, whose additions
// enter [1/4, 1/2) at an odd number of its units (2^-54): where the sums of
// `diff` tie there, rounding to even makes the first step there differ from
// the rest. The first such start found, or else the plain one.
gradient::Walk enteringAtAnOddUnit(double diff) {
  for (int k = 0; k < 64; ++k) {
    const gradient::Walk start{0.25 - 20 * diff - k * 0x1p-56, 0};
    const gradient::Walk entry = addedOneByOne(start, diff, 0.25, 100);
    if (std::fmod(entry.t / 0x1p-54, 2.0) == 1.0) return start;
  }
  return {0.25 - 20 * diff, 0};
}

TEST(StepUpTo, LandsWhereAdditionsLand) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const double diff : kSteps) {
    // Limits across the binades from 1/4 to 2, on a position that one
    // addition per character reaches, and a double either side of it.
    std::vector<double> limits = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, kInf};
    for (const double near : {0.3, 0.6, 0.61, 1.2}) {
      const double on = addedOneByOne({0.0, 0}, diff, near, 400000).t;
      limits.push_back(on);
      limits.push_back(std::nextafter(on, 0.0));
      limits.push_back(std::nextafter(on, kInf));
    }
    for (const double limit : limits) {
      // From the start, from a walk already under way, and from a position
      // and the double after it, one of them odd, where the steps above
      // tie; with room for every character, and with fewer.
      for (const gradient::Walk start :
           {gradient::Walk{0.0, 0}, addedOneByOne({0.0, 0}, diff, kInf, 77),
            gradient::Walk{0.3, 5}, gradient::Walk{std::nextafter(0.3, 1.0), 5},
            enteringAtAnOddUnit(diff)}) {
        for (const std::size_t last :
             {std::size_t{400000}, start.count + 1000}) {
          SCOPED_TRACE(testing::Message()
                       << "step " << diff << ", limit " << limit << ", from "
                       << start.t << ", last " << last);
          const gradient::Walk want = addedOneByOne(start, diff, limit, last);
          const gradient::Walk got =
              gradient::StepUpTo(start, diff, limit, last);
          ASSERT_EQ(got.count, want.count);
          ASSERT_EQ(got.t, want.t);
        }
      }
    }
  }
}

}  // namespace
