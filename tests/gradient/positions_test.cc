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
// that take a million characters to reach 1, steps whose sums are ties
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

TEST(StepUpTo, LandsWhereAdditionsLand) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const double diff : kSteps) {
    // Limits across the binades from 1/4 to 2, on a position that one
    // addition per character reaches, and a double either side of it.
    std::vector<double> limits = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, kInf};
    for (const double near : {0.3, 0.6, 0.61, 1.2}) {
      const double on = addedOneByOne({0.0, 0}, diff, near, 3000000).t;
      limits.push_back(on);
      limits.push_back(std::nextafter(on, 0.0));
      limits.push_back(std::nextafter(on, kInf));
    }
    for (const double limit : limits) {
      // From the start, and from a walk already under way; with room for
      // every character, and with fewer.
      for (const std::size_t from : {std::size_t{0}, std::size_t{77}}) {
        const gradient::Walk start = addedOneByOne({0.0, 0}, diff, kInf, from);
        for (const std::size_t last : {std::size_t{3000000}, from + 1000}) {
          SCOPED_TRACE(testing::Message()
                       << "step " << diff << ", limit " << limit << ", from "
                       << from << ", last " << last);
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
