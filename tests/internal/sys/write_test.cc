#include "internal/sys/write.h"

#include <errno.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/write_seam.h"

namespace {

using testsupport::WriteSeam;

TEST(Write, TakesUpShortAndInterruptedWrites) {
  std::string bytes;
  for (int k = 0; k < 1000; ++k) bytes += static_cast<char>(k * 7);
  WriteSeam seam;
  seam.TakeAtMost(3);
  seam.InterruptEvery(4);
  EXPECT_TRUE(sys::Write(sys::kStdout, bytes).ok());
  EXPECT_EQ(seam.out(), bytes);
  // 334 calls take bytes; every fourth call of all is interrupted.
  EXPECT_EQ(seam.calls(), 334 + 111);
}

TEST(Write, MakesNoCallForNoBytes) {
  WriteSeam seam;
  EXPECT_TRUE(sys::Write(sys::kStderr, "").ok());
  EXPECT_EQ(seam.calls(), 0);
}

TEST(Write, NamesTheStreamAndTheErrorOfAFailedCall) {
  struct Case {
    sys::Stream stream;
    int errnum;
    std::string message;
  };
  const Case cases[] = {
      {sys::kStdout, ENOSPC, "write /dev/stdout: no space left on device"},
      {sys::kStdout, EPIPE, "write /dev/stdout: broken pipe"},
      {sys::kStderr, EBADF, "write /dev/stderr: bad file descriptor"},
      // The message names the stream's path, whatever its descriptor.
      {sys::Stream{2, "/tmp/debug"}, EIO,
       "write /tmp/debug: input/output error"},
      {sys::Stream{1, "/tmp/debug"}, EDQUOT,
       "write /tmp/debug: disk quota exceeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Two calls succeed in part before the failure; what they took stays.
    WriteSeam seam;
    seam.TakeAtMost(2);
    seam.FailFrom(c.stream.fd, 3, c.errnum);
    const sys::Error error = sys::Write(c.stream, "abcdefgh");
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(c.stream.fd == 1 ? seam.out() : seam.err(), "abcd");
    EXPECT_EQ(seam.calls(), 3);
  }
}

TEST(Write, WithoutTheSeamWritesToTheDescriptor) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_TRUE(sys::Write(sys::Stream{ends[1], "pipe"}, "through").ok());
  close(ends[1]);
  char buffer[16];
  const ssize_t got = read(ends[0], buffer, sizeof buffer);
  close(ends[0]);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0),
            "through");
}

}  // namespace
