#ifndef KAVROLIN_INTERNAL_SYS_WRITE_H_
#define KAVROLIN_INTERNAL_SYS_WRITE_H_

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string_view>

#include "internal/sys/error.h"

namespace sys {

// The most that one read or write call asks for. macOS refuses a read(2) or
// write(2) of more than INT_MAX bytes with EINVAL, where Linux takes a part;
// calls of at most 1 GiB are taken everywhere, and the loops make the rest.
inline constexpr std::size_t kMostBytesPerCall = std::size_t{1} << 30;

// An output stream: its file descriptor and the path that names it in
// messages.
struct Stream {
  int fd;
  std::string_view path;
};

inline constexpr Stream kStdout{1, "/dev/stdout"};
inline constexpr Stream kStderr{2, "/dev/stderr"};

// Writes all of `bytes` to `stream`, retrying after interrupted calls and
// partial writes, and returns only the system error number that ended the
// write, or 0 when all of it went out; it makes no message and allocates
// nothing. The one write loop of the program: every output goes through it,
// directly where a failure is dropped, through Write where it is told.
//
// A stream in non-blocking mode that has no room (EAGAIN) is waited for
// until it can take more, as a blocking one would be; a stream that reports
// an error while waited for ends the write with the error of the next call
// (EAGAIN itself when that call still finds no room). Each call asks for at
// most 1 GiB, so bytes below that go in one call when the stream takes them
// whole. A call that takes no byte of a non-empty request and reports no
// error ends the write as a full device does (ENOSPC), since trying again
// at once would never end.
int WriteAll(Stream stream, std::string_view bytes);

// Writes `pieces` to `stream` one after another, each as WriteAll writes it,
// for output whose failure is told, and stops at the first piece that
// fails. Its message, "write PATH: DESCRIPTION" (for example "write
// /dev/stdout: no space left on device"), is made in room set aside before
// the first byte is written, with `extra` bytes more for the report around
// it (ReportWriteError): telling the failure then allocates nothing, so that
// memory run out meanwhile cannot replace the report or change the status.
// Returns the error of that piece; the pieces after it are not written.
// When the room cannot be had, throws std::bad_alloc before writing.
Error Write(Stream stream, std::span<const std::string_view> pieces,
            std::size_t extra = 0);

// Write of the one piece `bytes`.
Error Write(Stream stream, std::string_view bytes, std::size_t extra = 0);

// Writes `prefix`, the message of `error` (a failure that Write returned)
// and a newline to standard error in one write, within the room that Write
// set aside when its `extra` was at least the size of `prefix` plus one:
// it allocates nothing then, and leaves the message as it was. A failure to
// write the report is dropped, since nothing is left to tell it.
void ReportWriteError(Error& error, std::string_view prefix);

// Test-only seam. While a call is set, Write makes it in place of ::write,
// with the same arguments and the same contract: the number of bytes taken,
// or -1 with errno set. Tests and fuzz targets use it to capture output in
// memory and to cut writes short or interrupt them. nullptr, the initial
// state, restores ::write.
using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);
void SetWriteCallForTesting(WriteCall call);

// Test-only seam beside the one above. While a call is set, Write makes it
// in place of ::poll when it waits for a stream, with the same arguments and
// contract. nullptr, the initial state, restores ::poll.
using PollCall = int (*)(pollfd* fds, nfds_t count, int timeout);
void SetPollCallForTesting(PollCall call);

}  // namespace sys

#endif  // KAVROLIN_INTERNAL_SYS_WRITE_H_
