// Writes a benchmark banner to standard output, so that the whole-process
// benchmark reads the same bytes as the micro-benchmark, or counts the bad
// bytes of a file:
//
//   kavrolin_make_banner BYTES [KIND]   KIND: whole (the default), cut,
//                                       bad-end, bad-start, bad-1000, latin1
//   kavrolin_make_banner --bad-bytes FILE
//
// The count is the number of bytes that kavrolin writes as U+FFFD, printed
// in decimal with a line feed.

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "bench/banner_input.h"
#include "internal/sys/file.h"
#include "internal/sys/write.h"

namespace {

constexpr std::string_view kUsage =
    "usage: kavrolin_make_banner BYTES [whole|cut|bad-end|bad-start|"
    "bad-1000|latin1]\n"
    "       kavrolin_make_banner --bad-bytes FILE\n";

int usage() {
  (void)sys::Write(sys::kStderr, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--bad-bytes") {
    auto [text, err] = sys::ReadFile(argv[2]);
    if (!err.ok()) {
      (void)sys::Write(sys::kStderr, err.message + "\n");
      return 1;
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits - 1,
                                   bench::CountBadBytes(text))
                         .ptr;
    *end = '\n';
    return sys::Write(sys::kStdout, std::string_view(digits, end + 1 - digits))
                   .ok()
               ? 0
               : 1;
  }
  if (argc != 2 && argc != 3) return usage();
  std::size_t size = 0;
  const char* last = argv[1] + std::strlen(argv[1]);
  if (std::from_chars(argv[1], last, size).ptr != last || last == argv[1]) {
    return usage();
  }
  const std::string_view kindName = argc == 3 ? argv[2] : "whole";
  for (const bench::BannerKindName& known : bench::kBannerKinds) {
    if (known.name == kindName) {
      return sys::Write(sys::kStdout, bench::BenchBanner(size, known.kind)).ok()
                 ? 0
                 : 1;
    }
  }
  return usage();
}
