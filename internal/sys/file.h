#ifndef KAVROLIN_INTERNAL_SYS_FILE_H_
#define KAVROLIN_INTERNAL_SYS_FILE_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "internal/sys/error.h"

namespace sys {

// Reads the whole file at `path` (relative paths are taken from the working
// directory). On failure the value holds the bytes read before it, which is
// nothing when the file cannot be opened, and the error says why. A regular
// file is read into a buffer sized once from its length; the rest of one
// that has grown since it was measured, or of one with no length to tell
// (a FIFO), is read in calls whose size doubles up to 8 MiB. A terminal is
// read without becoming the process's controlling terminal. A regular file
// longer than a string can hold, or than any object can be (PTRDIFF_MAX
// bytes), is not read: it fails as "read PATH: file too large", with nothing
// read or allocated, whichever C++ library the program is built with. A
// buffer that the heap cannot give throws std::bad_alloc.
Result<std::string> ReadFile(const char* path);

// Opens `path` for writing in append mode, creating it with permissions 0644
// (less the file-creation mask) when missing, writes `bytes` with Write,
// `extra` passed on, and closes it. The open follows symbolic links, as
// every append-open does. It never waits: a FIFO without a reader is not
// opened; nor does it make a terminal the process's controlling terminal.
// The write waits for a reader that is slow. Returns whether the file was
// opened and, when it was, the error of the write, whose message
// "write PATH: DESCRIPTION" has the room that Write sets aside for its
// report. Allocates nothing after the open but that room, before the
// write.
Result<bool> AppendFile(const char* path, std::string_view bytes,
                        std::size_t extra = 0);

// Test-only seam. While a call is set, ReadFile makes it in place of ::read,
// with the same arguments and the same contract: the number of bytes read,
// 0 at the end of the file, or -1 with errno set. nullptr, the initial
// state, restores ::read.
using ReadCall = ssize_t (*)(int fd, void* data, size_t size);
void SetReadCallForTesting(ReadCall call);

// Test-only seam beside the one above. While a call is set, ReadFile makes
// it in place of ::fstat, with the same arguments and contract, so that a
// test can give a file any length. nullptr, the initial state, restores
// ::fstat.
using StatCall = int (*)(int fd, struct stat* info);
void SetStatCallForTesting(StatCall call);

}  // namespace sys

#endif  // KAVROLIN_INTERNAL_SYS_FILE_H_
