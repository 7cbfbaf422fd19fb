#include "internal/sys/write.h"

#include <errno.h>
#include <poll.h>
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
PollCall testPollCall = nullptr;

// Whether `errnum` says that a stream in non-blocking mode has no room now.
bool wouldBlock(int errnum) {
#if EWOULDBLOCK != EAGAIN
  if (errnum == EWOULDBLOCK) return true;
#endif
  return errnum == EAGAIN;
}

// Waits until `fd` can take bytes or reports a condition of its own.
// Returns the events that poll reported, or -1 with errno set.
int waitWritable(int fd) {
  pollfd entry = {fd, POLLOUT, 0};
  for (;;) {
    const int ready = testPollCall == nullptr ? ::poll(&entry, 1, -1)
                                              : testPollCall(&entry, 1, -1);
    if (ready > 0) return entry.revents;
    if (ready < 0 && errno != EINTR) return -1;
  }
}

}  // namespace

void SetWriteCallForTesting(WriteCall call) { testWriteCall = call; }

void SetPollCallForTesting(PollCall call) { testPollCall = call; }

Error SystemError(std::string_view operation, std::string_view path,
                  int errnum) {
  std::string message(operation);
  message += ' ';
  message += path;
  message += ": ";
  message += ErrorDescription(errnum);
  return Fail(std::move(message));
}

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
  // Set when the last wait ended on an error condition (a reader gone, a
  // terminal hung up) rather than on room: the call after it then reports
  // the real error, and one that still finds no room ends the write, so
  // that a stream which will never take bytes is not polled forever.
  bool waitFailed = false;
  while (left > 0) {
    const size_t size = left < kMostBytesPerCall ? left : kMostBytesPerCall;
    ssize_t written = testWriteCall == nullptr
                          ? ::write(stream.fd, data, size)
                          : testWriteCall(stream.fd, data, size);
    if (written < 0) {
      const int errnum = errno;
      if (errnum == EINTR) continue;
      if (!wouldBlock(errnum) || waitFailed)
        return SystemError("write", stream.path, errnum);
      // A stream left in non-blocking mode by whoever set it up: wait for
      // room, as a blocking write would, then hand over the rest whole.
      const int events = waitWritable(stream.fd);
      if (events < 0) return SystemError("write", stream.path, errno);
      waitFailed = (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
      continue;
    }
    if (written == 0) {
      // A call that takes nothing and reports nothing would take nothing
      // again: trying at once would spin for ever. No progress is a failure,
      // told as the full device that it most often is.
      return SystemError("write", stream.path, ENOSPC);
    }
    waitFailed = false;
    data += written;
    left -= static_cast<size_t>(written);
  }
  return {};
}

}  // namespace sys
