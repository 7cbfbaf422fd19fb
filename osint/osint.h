#ifndef KAVROLIN_OSINT_OSINT_H_
#define KAVROLIN_OSINT_OSINT_H_

#include <array>
#include <string_view>

namespace osint {

// The colour keywords of the banner's gradient, evenly spaced from its first
// character to its last.
inline constexpr std::array<std::string_view, 3> kBannerColors = {
    "cyan", "blue", "purple"};

// Reads "txt/banner.txt" from the working directory and writes it to standard
// output coloured along the gradient of kBannerColors. Every failure is
// ignored: a missing or unreadable file prints what was read, usually nothing.
void Banner();

}  // namespace osint

#endif  // KAVROLIN_OSINT_OSINT_H_
