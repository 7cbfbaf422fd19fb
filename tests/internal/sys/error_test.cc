#include "internal/sys/error.h"

#include <cerrno>
#include <string>

#include "gtest/gtest.h"

namespace {

TEST(SystemError, NamesTheOperationThePathAndTheError) {
  struct Case {
    int errnum;
    std::string message;
  };
  const Case cases[] = {
      {ENOSPC, "write /dev/stdout: no space left on device"},
      {EFBIG, "write /dev/stdout: file too large"},
      {EPIPE, "write /dev/stdout: broken pipe"},
      // The texts kept here, the same on every platform.
      {EBADF, "write /dev/stdout: bad file descriptor"},
      {EIO, "write /dev/stdout: input/output error"},
      {EACCES, "write /dev/stdout: permission denied"},
      {EPERM, "write /dev/stdout: operation not permitted"},
      {EISDIR, "write /dev/stdout: is a directory"},
      {ENOENT, "write /dev/stdout: no such file or directory"},
      {EDQUOT, "write /dev/stdout: disk quota exceeded"},
      {EINVAL, "write /dev/stdout: invalid argument"},
      {EAGAIN, "write /dev/stdout: resource temporarily unavailable"},
      {ENXIO, "write /dev/stdout: no such device or address"},
      {ECONNRESET, "write /dev/stdout: connection reset by peer"},
#ifdef __GLIBC__
      // Descriptions of the C library's own, lower-cased as the fixed ones.
      {ENOTCONN, "write /dev/stdout: transport endpoint is not connected"},
      {ENOTSOCK, "write /dev/stdout: socket operation on non-socket"},
      {EROFS, "write /dev/stdout: read-only file system"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const sys::Error error = sys::SystemError("write", "/dev/stdout", c.errnum);
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(error.message, c.message);
  }
}

// The room set aside before a write holds the message of whatever error
// the write meets, and the extra bytes beside it, without growing: making
// the message then asks for no memory. Every error number the C library
// knows, and numbers it does not, whose text names the number.
TEST(SystemErrorRoom, HoldsTheMessageOfEveryError) {
  const std::string path = "/home/user/a rather long path/to the debug file";
  for (int errnum = -1; errnum <= 200; ++errnum) {
    SCOPED_TRACE(errnum);
    std::string text = sys::SystemErrorRoom("write", path, 8);
    const std::size_t room = text.capacity();
    text += "Error: ";
    sys::AppendSystemError(text, "write", path, errnum);
    text += '\n';
    EXPECT_EQ(text.capacity(), room);
    EXPECT_EQ(text, "Error: " +
                        sys::SystemError("write", path, errnum).message + "\n");
    // Every error has a description after the path.
    EXPECT_GT(text.size(), std::string("Error: write " + path + ": \n").size());
  }
}

// Every description reads in lower case, as the fixed ones do, whatever
// case the C library gives it on this platform.
TEST(SystemError, DescribesEveryErrorInLowerCase) {
  for (int errnum = -1; errnum <= 200; ++errnum) {
    SCOPED_TRACE(errnum);
    const std::string message = sys::SystemError("write", "p", errnum).message;
    EXPECT_EQ(message.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
              std::string::npos)
        << message;
  }
}

}  // namespace
