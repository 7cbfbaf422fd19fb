#include "internal/sys/write.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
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

// A call that takes nothing of a non-empty request and reports no error
// ends the write as a full device would, after that one call: trying again
// at once would take nothing for ever. What earlier calls took stays.
TEST(Write, EndsAtACallThatTakesNothing) {
  struct Case {
    sys::Stream stream;
    int nothingFrom;  // the first call for the stream that takes nothing
    std::string taken;
    std::string message;
  };
  const Case cases[] = {
      {sys::kStdout, 1, "", "write /dev/stdout: no space left on device"},
      {sys::kStderr, 3, "abcd", "write /dev/stderr: no space left on device"},
      {sys::Stream{1, "/tmp/debug"}, 2, "ab",
       "write /tmp/debug: no space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    WriteSeam seam;
    seam.TakeAtMost(2);
    seam.TakeNothingFrom(c.stream.fd, c.nothingFrom);
    const sys::Error error = sys::Write(c.stream, "abcdefgh");
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(c.stream.fd == 1 ? seam.out() : seam.err(), c.taken);
    EXPECT_EQ(seam.written().tookNothing, 1);
    EXPECT_EQ(seam.calls(), c.nothingFrom);
  }
}

// A full stream in non-blocking mode answers EAGAIN. The write waits for
// room once for each such answer, not in a loop of calls, and goes on where
// it stopped, so the bytes arrive whole and in order.
TEST(Write, WaitsOutAStreamThatHasNoRoom) {
  std::string bytes;
  for (int k = 0; k < 1000; ++k) bytes += static_cast<char>(k * 13);
  WriteSeam seam;
  seam.TakeAtMost(7);
  seam.WouldBlockEvery(3);
  seam.InterruptEvery(5);
  EXPECT_TRUE(sys::Write(sys::kStdout, bytes).ok());
  EXPECT_EQ(seam.out(), bytes);
  EXPECT_GT(seam.written().wouldBlock, 0);
  EXPECT_EQ(seam.written().waits, seam.written().wouldBlock);
}

// Once the stream has room again, the rest goes to it in one call.
TEST(Write, HandsTheRestOverWholeAfterAWait) {
  const std::string bytes(100000, 'w');
  WriteSeam seam;
  seam.WouldBlockStdout(1, 2);
  EXPECT_TRUE(sys::Write(sys::kStdout, bytes).ok());
  EXPECT_EQ(seam.out(), bytes);
  EXPECT_EQ(seam.written().outWrites, 3);
  EXPECT_EQ(seam.written().waits, 2);
}

// A wait that ends on an error condition is followed by one more call, whose
// error ends the write; a stream that still has no room then is given up
// instead of waited for again. A wait that fails ends the write with its
// own error.
TEST(Write, EndsWhenTheStreamFailsWhileWaitedFor) {
  struct Case {
    const char* name;
    int waitAnswer;   // events, or -errno for a failed wait
    int failingCall;  // 0: every call from the first answers EAGAIN
    int errnum;       // the error of that call
    int calls;
    std::string message;
  };
  const Case cases[] = {
      {"error condition, still no room", POLLERR, 0, 0, 2,
       "write /dev/stdout: resource temporarily unavailable"},
      {"hung up, still no room", POLLHUP, 0, 0, 2,
       "write /dev/stdout: resource temporarily unavailable"},
      {"descriptor not open, still no room", POLLNVAL, 0, 0, 2,
       "write /dev/stdout: resource temporarily unavailable"},
      {"reader gone", POLLERR, 2, EPIPE, 2, "write /dev/stdout: broken pipe"},
      {"terminal hung up", POLLHUP | POLLERR, 2, EIO, 2,
       "write /dev/stdout: input/output error"},
      {"the wait fails", -EINVAL, 0, 0, 1,
       "write /dev/stdout: invalid argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSeam seam;
    if (c.failingCall == 0) {
      seam.WouldBlockStdout(1, -1);
    } else {
      seam.WouldBlockStdout(1, c.failingCall - 1);
      seam.FailStdoutFrom(c.failingCall, c.errnum);
    }
    seam.AnswerWaits(c.waitAnswer);
    const sys::Error error = sys::Write(sys::kStdout, "abc");
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(seam.written().outWrites, c.calls);
    EXPECT_EQ(seam.written().waits, 1);
    EXPECT_EQ(seam.out(), "");
  }
}

// A wait that ends on an error condition while the stream still takes
// bytes (a terminal that reports an error and goes on): every call that
// makes progress clears it, so a later EAGAIN is waited out again and
// every byte arrives.
TEST(Write, WaitsAgainAfterProgressThatFollowsAnErrorCondition) {
  for (const int events : {POLLOUT | POLLERR, POLLOUT | POLLHUP, POLLNVAL}) {
    SCOPED_TRACE(events);
    WriteSeam seam;
    seam.TakeAtMost(3);
    seam.WouldBlockEvery(2);
    seam.AnswerWaits(events);
    const sys::Error error = sys::Write(sys::kStdout, "abcdefghijklmnop");
    EXPECT_TRUE(error.ok()) << error.message;
    EXPECT_EQ(seam.out(), "abcdefghijklmnop");
    // Six calls take three bytes each, the five between them find no room.
    EXPECT_EQ(seam.written().wouldBlock, 5);
    EXPECT_EQ(seam.written().waits, 5);
  }
}

// A pipe in non-blocking mode that is full, emptied by a reader that starts
// late: the write waits for it on the real descriptor.
TEST(Write, WaitsForAFullPipeToBeRead) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  std::string bytes(1 << 20, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    bytes[k] = static_cast<char>(k * 31 + k / 4093);
  }
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(ends[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      received.append(buffer, static_cast<size_t>(got));
    }
  });
  const sys::Error error = sys::Write(sys::Stream{ends[1], "pipe"}, bytes);
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_TRUE(error.ok()) << error.message;
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

// The calls of a write that takes whatever it is offered, up to INT_MAX
// bytes, and refuses more with EINVAL, as macOS does (Linux takes a part of
// such a call instead). It only records where each call starts and how
// much it asks for, and never reads the bytes.
struct Call {
  const char* data;
  size_t size;
};
std::vector<Call> largeCalls;

ssize_t intMaxWrite(int, const void* data, size_t size) {
  if (size > static_cast<size_t>(INT_MAX)) {
    errno = EINVAL;
    return -1;
  }
  largeCalls.push_back({static_cast<const char*>(data), size});
  return static_cast<ssize_t>(size);
}

// Outputs of any size arrive whole, in calls of at most 1 GiB each; below
// that, in one call. The bytes are a mapping that is never touched, so no
// memory is used for them.
TEST(Write, AsksForAtMostAGibibyteACall) {
  constexpr size_t kGiB = size_t{1} << 30;
  struct Case {
    size_t size;
    std::vector<size_t> calls;
  };
  const Case cases[] = {
      {100, {100}},
      {kGiB - 1, {kGiB - 1}},
      {kGiB, {kGiB}},
      {kGiB + 1, {kGiB, 1}},
      {static_cast<size_t>(INT_MAX) + 2, {kGiB, kGiB, 1}},
      {3 * kGiB + 5, {kGiB, kGiB, kGiB, 5}},
  };
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_NORESERVE
  flags |= MAP_NORESERVE;
#endif
  constexpr size_t kMapped = 3 * kGiB + 5;
  void* mapped = mmap(nullptr, kMapped, PROT_READ, flags, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  const char* bytes = static_cast<const char*>(mapped);
  sys::SetWriteCallForTesting(intMaxWrite);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    largeCalls.clear();
    const sys::Error error =
        sys::Write(sys::kStdout, std::string_view(bytes, c.size));
    EXPECT_TRUE(error.ok()) << error.message;
    std::vector<size_t> sizes;
    const char* next = bytes;
    for (const Call& call : largeCalls) {
      EXPECT_EQ(call.data, next) << "the calls do not follow each other";
      next = call.data + call.size;
      sizes.push_back(call.size);
    }
    EXPECT_EQ(sizes, c.calls);
  }
  sys::SetWriteCallForTesting(nullptr);
  munmap(mapped, kMapped);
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

// The pieces go out in order, each whole, until one fails; the pieces after
// it are not tried, and the message names the failure of that one.
TEST(Write, StopsAtTheFirstPieceThatFails) {
  const std::string_view pieces[] = {"ab", "cde", "f"};
  struct Case {
    int failingCall;  // 0: none fails
    std::string out;
    std::string message;
  };
  const Case cases[] = {
      {0, "abcdef", ""},
      {1, "", "write /dev/stdout: no space left on device"},
      {2, "ab", "write /dev/stdout: no space left on device"},
      {3, "abcde", "write /dev/stdout: no space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingCall);
    WriteSeam seam;
    if (c.failingCall > 0) seam.FailStdoutFrom(c.failingCall, ENOSPC);
    const sys::Error error = sys::Write(sys::kStdout, pieces);
    EXPECT_EQ(error.ok(), c.failingCall == 0);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(seam.out(), c.out);
    EXPECT_EQ(seam.calls(), c.failingCall == 0 ? 3 : c.failingCall);
  }
}

// The report of a failed write, its prefix and a newline around the
// message, is written to standard error in one call within the room that
// the write set aside, which does not grow, and the message stays as it
// was. Every error number that ends a write, so that the longest
// description fits too.
TEST(ReportWriteError, WritesTheReportInTheRoomSetAside) {
  const sys::Stream debugFile{1, "/home/user/a rather long path/debug file"};
  for (const std::string_view prefix : {"", "Error: "}) {
    for (int errnum = 1; errnum <= 200; ++errnum) {
      // The loop retries after these, as other tests here show.
      if (errnum == EINTR || errnum == EAGAIN || errnum == EWOULDBLOCK) {
        continue;
      }
      SCOPED_TRACE(std::string(prefix) + std::to_string(errnum));
      WriteSeam seam;
      seam.FailStdoutFrom(1, errnum);
      sys::Error error = sys::Write(debugFile, "line\n", prefix.size() + 1);
      ASSERT_FALSE(error.ok());
      const std::string message = error.message;
      const std::size_t room = error.message.capacity();
      sys::ReportWriteError(error, prefix);
      EXPECT_EQ(error.message.capacity(), room);
      EXPECT_EQ(error.message, message);
      EXPECT_EQ(seam.err(), std::string(prefix) + message + "\n");
      EXPECT_EQ(seam.written().errWrites, 1);
    }
  }
}

}  // namespace
