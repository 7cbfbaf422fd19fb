#ifndef KAVROLIN_FUZZ_CAPTURE_H_
#define KAVROLIN_FUZZ_CAPTURE_H_

#include <string>

namespace fuzz {

// What the output helper was asked to write while a Capture lived, and in
// how many calls of the write seam.
struct Captured {
  std::string out;
  std::string err;
  int outWrites = 0;
  int errWrites = 0;
  int otherWrites = 0;  // to any other descriptor, such as the debug file
};

// Takes over the write call of sys::Write while it lives: bytes for
// standard output and standard error are kept in memory and nothing reaches
// those descriptors; writes to any other descriptor go to ::write as usual
// and are counted. Every call takes all of its bytes.
// REQUIRES: no other Capture lives.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const Captured& captured() const;
};

}  // namespace fuzz

#endif  // KAVROLIN_FUZZ_CAPTURE_H_
