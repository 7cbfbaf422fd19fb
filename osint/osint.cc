#include "osint/osint.h"

#include <exception>
#include <string_view>

#include "gradient/gradient.h"
#include "gradient/gradientBuilder.h"
#include "internal/sys/file.h"

namespace osint {

void Banner() {
  try {
    // A read failure keeps what was read before it; the banner path reports
    // nothing, so the error is dropped.
    auto [banner, readError] = sys::ReadFile("txt/banner.txt");
    (void)readError;
    // The banner's colours are colour keywords, so no error can come back.
    auto [grad, colorError] = gradient::NewGradient(kBannerColors);
    (void)colorError;
    grad.Print(banner);
  } catch (const std::exception&) {
    // A banner, or its coloured text, that does not fit in memory
    // (std::bad_alloc, or std::length_error for a size beyond any string)
    // is one more error of the banner path, dropped like the others. The
    // text is built whole before its one write, so nothing has been written
    // yet.
  }
}

}  // namespace osint
