#ifndef KAVROLIN_OSINT_OSINT_H_
#define KAVROLIN_OSINT_OSINT_H_

namespace osint {

// Reads "txt/banner.txt" from the working directory and writes it to standard
// output coloured along a cyan, blue and purple gradient. Every failure is
// ignored: a missing or unreadable file prints what was read, usually nothing.
void Banner();

}  // namespace osint

#endif  // KAVROLIN_OSINT_OSINT_H_
