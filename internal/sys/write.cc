#include "internal/sys/write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace sys {

namespace {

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

int WriteAll(Stream stream, std::string_view bytes) {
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
      if (!wouldBlock(errnum) || waitFailed) return errnum;
      // A stream left in non-blocking mode by whoever set it up: wait for
      // room, as a blocking write would, then hand over the rest whole.
      const int events = waitWritable(stream.fd);
      if (events < 0) return errno;
      waitFailed = (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
      continue;
    }
    if (written == 0) {
      // A call that takes nothing and reports nothing would take nothing
      // again: trying at once would spin for ever. No progress is a failure,
      // told as the full device that it most often is.
      return ENOSPC;
    }
    waitFailed = false;
    data += written;
    left -= static_cast<size_t>(written);
  }
  return 0;
}

Error Write(Stream stream, std::span<const std::string_view> pieces,
            std::size_t extra) {
  Error error;
  error.message = SystemErrorRoom("write", stream.path, extra);
  for (std::string_view piece : pieces) {
    const int errnum = WriteAll(stream, piece);
    if (errnum != 0) {
      error.failed = true;
      AppendSystemError(error.message, "write", stream.path, errnum);
      return error;
    }
  }
  // Success carries no message; the room goes back with it.
  return {};
}

Error Write(Stream stream, std::string_view bytes, std::size_t extra) {
  return Write(stream, std::span<const std::string_view>(&bytes, 1), extra);
}

void ReportWriteError(Error& error, std::string_view prefix) {
  std::string& report = error.message;
  report.insert(0, prefix);
  report += '\n';
  (void)WriteAll(kStderr, report);
  report.pop_back();
  report.erase(0, prefix.size());
}

}  // namespace sys
