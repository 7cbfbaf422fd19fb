#include "internal/sys/write.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace sys {

namespace {

struct ErrnoText {
  int errnum;
  const char* text;
};

// The descriptions users meet most, fixed here so that they read the same on
// every platform; anything else falls back to the C library's text.
constexpr ErrnoText kErrnoTexts[] = {
    {EPIPE, "broken pipe"},
    {ENOSPC, "no space left on device"},
    {EBADF, "bad file descriptor"},
    {EIO, "input/output error"},
    {EACCES, "permission denied"},
    {EPERM, "operation not permitted"},
    {EISDIR, "is a directory"},
    {ENOENT, "no such file or directory"},
    {EFBIG, "file too large"},
    {EDQUOT, "disk quota exceeded"},
    {EINVAL, "invalid argument"},
    {EAGAIN, "resource temporarily unavailable"},
    {ENXIO, "no such device or address"},
    {ECONNRESET, "connection reset by peer"},
};

WriteCall testWriteCall = nullptr;

// The most that one call asks for. macOS refuses a write(2) of more than
// INT_MAX bytes with EINVAL, where Linux writes a part; calls of at most
// 1 GiB are taken everywhere, and the loop below writes the rest.
constexpr size_t kMostBytesPerCall = size_t{1} << 30;

}  // namespace

void SetWriteCallForTesting(WriteCall call) { testWriteCall = call; }

std::string ErrorDescription(int errnum) {
  for (const ErrnoText& entry : kErrnoTexts) {
    if (entry.errnum == errnum) return entry.text;
  }
  std::string text = strerror(errnum);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

Error Write(Stream stream, std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const size_t size = left < kMostBytesPerCall ? left : kMostBytesPerCall;
    ssize_t written = testWriteCall == nullptr
                          ? ::write(stream.fd, data, size)
                          : testWriteCall(stream.fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      std::string message = "write ";
      message += stream.path;
      message += ": ";
      message += ErrorDescription(errno);
      return Fail(std::move(message));
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return {};
}

}  // namespace sys
