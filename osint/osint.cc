#include "osint/osint.h"

#include "gradient/gradient.h"
#include "gradient/gradientBuilder.h"
#include "internal/sys/file.h"

namespace osint {

void Banner() {
  // A read failure keeps what was read before it; the banner path reports
  // nothing, so the error is dropped.
  auto [banner, readError] = sys::ReadFile("txt/banner.txt");
  (void)readError;
  // These three names are colour names, so no error can come back.
  auto [grad, colorError] = gradient::NewGradient({"cyan", "blue", "purple"});
  (void)colorError;
  grad.Print(banner);
}

}  // namespace osint
