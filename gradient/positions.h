#ifndef KAVROLIN_GRADIENT_POSITIONS_H_
#define KAVROLIN_GRADIENT_POSITIONS_H_

#include <cstddef>

namespace gradient {

// Where a walk along the gradient stands: at position `t`, past `count`
// characters.
struct Walk {
  double t;
  std::size_t count;
};

// Returns where the walk from `w` stands once it has passed every character
// whose position is at most `limit`, or `last` characters in all, each
// position `diff` after the one before it: the sums that one addition per
// character gives, since their rounding decides colour bytes on long texts,
// but found without making each one. REQUIRES: diff > 0.
Walk StepUpTo(Walk w, double diff, double limit, std::size_t last);

}  // namespace gradient

#endif  // KAVROLIN_GRADIENT_POSITIONS_H_
