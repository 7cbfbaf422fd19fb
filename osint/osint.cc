#include "osint/osint.h"

#include <new>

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
    // These three names are colour names, so no error can come back.
    auto [grad, colorError] = gradient::NewGradient({"cyan", "blue", "purple"});
    (void)colorError;
    grad.Print(banner);
  } catch (const std::bad_alloc&) {
    // A banner, or its coloured text, that does not fit in memory is one
    // more error of the banner path, dropped like the others. The text is
    // built whole before its one write, so nothing has been written yet.
  }
}

}  // namespace osint
