#include "internal/sys/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "internal/sys/buffer.h"
#include "internal/sys/error.h"
#include "internal/sys/write.h"

namespace sys {

namespace {

ReadCall testReadCall = nullptr;
StatCall testStatCall = nullptr;

// The most that one step of growth adds to the room of a file that is
// longer than its measured size. Doubling from a small room keeps the calls
// for a file that grows few; past a few MiB a larger call saves nothing
// worth the room that may stay unused.
constexpr std::size_t kMostGrowth = std::size_t{8} << 20;

// The most bytes that `buffer` can be given: what the string type holds,
// but no more than an object can have.
std::uintmax_t mostRoom(const std::string& buffer) {
  constexpr std::uintmax_t kLargestObject = PTRDIFF_MAX;
  const std::uintmax_t most = buffer.max_size();
  return most < kLargestObject ? most : kLargestObject;
}

}  // namespace

void SetReadCallForTesting(ReadCall call) { testReadCall = call; }

void SetStatCallForTesting(StatCall call) { testStatCall = call; }

Result<std::string> ReadFile(const char* path) {
  Result<std::string> result;
  int fd;
  do {
    // A banner that is a terminal must not become the controlling terminal
    // of a process that has none, which its hang-up would then end.
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result.error = SystemError("open", path, errno);
    return result;
  }
  // Size the buffer from the file once, so that a large banner is read
  // without repeated growth; a file that grows meanwhile is still read whole.
  struct stat info;
  size_t chunk = size_t{64} << 10;
  std::string& buffer = result.value;
  const int measured =
      testStatCall == nullptr ? ::fstat(fd, &info) : testStatCall(fd, &info);
  if (measured == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    // The room holds the file and one byte more; a length that no string
    // can hold (a sparse file of 2^63 - 1 bytes) fails here as a read of a
    // file too large. The C++ libraries draw that line differently: for
    // libstdc++ a string holds under 2^62 bytes, and reserve throws
    // std::length_error past that; libc++ claims nearly 2^64, but no object
    // is larger than PTRDIFF_MAX bytes, so its reserve would ask the heap
    // for room it cannot give and throw std::bad_alloc.
    if (static_cast<std::uintmax_t>(info.st_size) >= mostRoom(buffer)) {
      result.error = SystemError("read", path, EFBIG);
      ::close(fd);
      return result;
    }
    chunk = static_cast<size_t>(info.st_size) + 1;
  }
  ReserveBuffer(buffer, chunk);
  size_t used = 0;
  for (;;) {
    // Grow only once the room is used up: the byte past the size reported
    // by fstat is there to see the end of the file without growing. Reads
    // that fill the room say the file is longer than measured, so every
    // growth after the first doubles the room added, up to kMostGrowth.
    if (used == buffer.size()) {
      if (used > 0 && chunk < kMostGrowth) {
        chunk = chunk * 2 < kMostGrowth ? chunk * 2 : kMostGrowth;
      }
      buffer.resize(used + chunk);
    }
    void* room = buffer.data() + used;
    const size_t size = buffer.size() - used < kMostBytesPerCall
                            ? buffer.size() - used
                            : kMostBytesPerCall;
    ssize_t got = testReadCall == nullptr ? ::read(fd, room, size)
                                          : testReadCall(fd, room, size);
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = SystemError("read", path, errno);
      break;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  buffer.resize(used);
  ::close(fd);
  return result;
}

Result<bool> AppendFile(const char* path, std::string_view bytes,
                        std::size_t extra) {
  Result<bool> outcome;
  // Opening a FIFO for writing blocks until it has a reader; without one,
  // O_NONBLOCK makes the open fail (ENXIO) instead, and the file is skipped
  // like any other that cannot be opened. A debug file that is a terminal
  // must not become the controlling terminal of a process that has none.
  int fd;
  do {
    fd = ::open(
        path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
        0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return outcome;
  outcome.value = true;
  // The descriptor stays non-blocking; Write waits whenever the file has no
  // room, so a reader that is slow still gets the whole line. Room that
  // cannot be had throws before anything is written; the descriptor is
  // closed on the way out all the same.
  try {
    outcome.error = Write(Stream{fd, path}, bytes, extra);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return outcome;
}

}  // namespace sys
