// libFuzzer target. The banner renderer: the input is the banner text.
// The properties are those of fuzz::CheckBanner, in banner_checks.cc; a
// violation aborts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  fuzz::AbortOnViolation(fuzz::CheckBanner(
      std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
