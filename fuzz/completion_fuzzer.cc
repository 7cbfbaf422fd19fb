// libFuzzer target. Completion requests: a settings byte, then the words split
// at NUL bytes. The properties are those of fuzz::CheckCompletion, in
// completion_checks.cc; a violation aborts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::AbortOnViolation(fuzz::CheckCompletion(
      std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
