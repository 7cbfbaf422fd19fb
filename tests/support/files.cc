/*
 * Reads files whole with POSIX calls, appending one buffer at a time until a read returns no
 * bytes.
 */
#include "tests/support/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt a read before any byte arrives; trying again loses nothing.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return true;
}

std::string FileContents(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

}  // namespace testsupport
