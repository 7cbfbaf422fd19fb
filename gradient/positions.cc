#include "gradient/positions.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace gradient {

// Within [2^e, 2^(e+1)) positions are whole numbers of units 2^(e-52), and
// t + diff rounds to t and the same number of units for every t there whose
// sum stays below 2^(e+1), unless diff leaves exactly half a unit (a tie,
// rounded to even, so that the steps alternate). Elsewhere the steps have
// one size, and how many of them stay at or below the limit is a division,
// checked.
Walk StepUpTo(Walk w, double diff, double limit, std::size_t last) {
  // Short walks, as small banners make between their frequent changes of
  // colour, cost less as additions.
  constexpr std::size_t kAddedFirst = 16;
  for (std::size_t added = 0; w.count < last && w.t <= limit; ++added) {
    const double t = w.t;
    // t >= diff: the sum is at most 2t, so that (t + diff) - t is exact.
    // t >= 2^-900: t is a normal double, whose exponent bits give its
    // binade (a subnormal's give 0), and so is the unit 2^(e-52), so that
    // dividing by it is exact; any bound from 2^-970 on would do.
    if (added >= kAddedFirst && t >= diff && t >= 0x1p-900) {
      const double low = std::bit_cast<double>(std::bit_cast<std::uint64_t>(t) &
                                               0x7FF0000000000000);
      const double units = diff / (low * 0x1p-52);  // exact: a power of two
      if (units - static_cast<double>(static_cast<std::uint64_t>(units)) !=
          0.5) {
        const double step = (t + diff) - t;  // exact: the sum is at most 2t
        // Two steps short of 2 * low: the quotient, below 2^52, is within
        // a quarter of the true one, and the exact value of a sum lies
        // within half a unit of the double it rounds to. Two steps keep
        // the exact value of every sum more than half a unit below 2 * low,
        // past which it would round up out of the binade; one step short
        // would not, where the step is one unit.
        const double steps =
            std::min({(limit - t) / step + 1, (2 * low - t) / step - 2,
                      static_cast<double>(last - w.count)});
        // Where the limit counts, it lies in this binade too, so it, t and
        // the step are whole numbers of units, of fewer than 2^52: then
        // (limit - t) / step is a fraction m / j that no rounding takes up
        // to the whole number above it, and t + n * step is exact.
        if (steps >= 2) {
          const auto n = static_cast<std::size_t>(steps);
          w = {t + static_cast<double>(n) * step, w.count + n};
          continue;
        }
      }
    }
    w.t += diff;
    ++w.count;
  }
  return w;
}

}  // namespace gradient
