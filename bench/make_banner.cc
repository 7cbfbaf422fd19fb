// Writes the benchmark banner of the size given in bytes to standard output,
// so that the whole-process benchmark reads the same bytes as the
// micro-benchmark.

#include <charconv>
#include <cstddef>
#include <cstring>
#include <system_error>

#include "bench/banner_input.h"
#include "internal/sys/write.h"

int main(int argc, char** argv) {
  std::size_t size = 0;
  const char* last = argc == 2 ? argv[1] + std::strlen(argv[1]) : nullptr;
  if (argc != 2 || std::from_chars(argv[1], last, size).ptr != last) {
    (void)sys::Write(sys::kStderr, "usage: kavrolin_make_banner BYTES\n");
    return 2;
  }
  return sys::Write(sys::kStdout, bench::BenchBanner(size)).ok() ? 0 : 1;
}
