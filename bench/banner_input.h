#ifndef KAVROLIN_BENCH_BANNER_INPUT_H_
#define KAVROLIN_BENCH_BANNER_INPUT_H_

#include <cstddef>
#include <string>

namespace bench {

// Returns a banner of exactly `size` bytes, the same for every call with the
// same size: lines of 72 columns of ASCII art, runs of spaces and runs of
// full blocks (U+2588), each line ended by a line feed. No character is cut.
std::string BenchBanner(std::size_t size);

}  // namespace bench

#endif  // KAVROLIN_BENCH_BANNER_INPUT_H_
