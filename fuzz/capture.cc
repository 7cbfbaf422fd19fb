/*
 * Replaced writes land in one process-wide record, which a new Capture clears before it installs
 * its callback and which outlives it, so a reference from captured() stays readable but shows the
 * next capture once that begins.
 */
#include "fuzz/capture.h"

#include <unistd.h>

#include "internal/sys/write.h"

namespace fuzz {

namespace {

Captured current;

ssize_t captureWrite(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  if (fd == 1) {
    current.out.append(bytes, size);
    ++current.outWrites;
  } else if (fd == 2) {
    current.err.append(bytes, size);
    ++current.errWrites;
  } else {
    ++current.otherWrites;
    return ::write(fd, data, size);
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

Capture::Capture() {
  current = Captured();
  sys::SetWriteCallForTesting(captureWrite);
}

Capture::~Capture() { sys::SetWriteCallForTesting(nullptr); }

const Captured& Capture::captured() const { return current; }

}  // namespace fuzz
