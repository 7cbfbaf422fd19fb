// libFuzzer target. The whole command line: the input split at NUL bytes into
// arguments. The properties are those of fuzz::CheckCommandLine, in
// command_line_checks.cc; a violation aborts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::AbortOnViolation(fuzz::CheckCommandLine(
      std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
