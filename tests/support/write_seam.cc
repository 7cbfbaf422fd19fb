/*
 * Counts and answers the write and poll calls of the output helper according to a script that a
 * test sets. The constructor resets one shared state and then installs the two functions; the
 * setters only change fields of that state, which the next call reads. Each write is counted
 * first, then checked for a lasting failure, an empty answer, EAGAIN and EINTR in that order, and
 * only then takes bytes.
 */
#include "tests/support/write_seam.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "internal/sys/write.h"

namespace testsupport {

namespace {

// A `From` or `Every` field of 0 switches its rule off, since calls are counted from 1.
struct State {
  WriteSeam::Mode mode = WriteSeam::Mode::kWhole;
  std::size_t limit = 0;  // 0: no limit
  int interruptEvery = 0;
  int failFd = -1;
  int failFrom = 0;
  int failErrno = 0;
  int nothingFd = 0;
  int nothingFrom = 0;
  int wouldBlockEvery = 0;
  int wouldBlockStdoutFrom = 0;
  int wouldBlockStdoutCount = 0;
  int waitAnswer = POLLOUT;
  int calls = 0;
  Written written;
};

State state;

ssize_t seamWrite(int fd, const void* data, size_t size) {
  ++state.calls;
  Written& w = state.written;
  // Counted before any rule applies, so failed calls use up numbers too. All descriptors other
  // than 1 and 2 share one count.
  const int callForFd = fd == 1   ? ++w.outWrites
                        : fd == 2 ? ++w.errWrites
                                  : ++w.otherWrites;
  if (state.failFrom > 0 && fd == state.failFd && callForFd >= state.failFrom) {
    errno = state.failErrno;
    return -1;
  }
  const bool nothingForFd =
      fd == state.nothingFd ||
      (state.nothingFd == WriteSeam::kOtherFd && fd != 1 && fd != 2);
  if (state.nothingFrom > 0 && nothingForFd && callForFd >= state.nothingFrom) {
    // The bound that ends a writer which spins on calls that take nothing.
    constexpr int kMostNothing = 100;
    // The count stops at 99, so the 100th such call and all later ones fail here.
    if (w.tookNothing + 1 >= kMostNothing) {
      errno = EIO;
      return -1;
    }
    ++w.tookNothing;
    return 0;
  }
  // With WouldBlockStdout(2, 3), calls 2, 3 and 4 for standard output fail and call 5 goes on.
  if ((state.wouldBlockEvery > 0 && state.calls % state.wouldBlockEvery == 0) ||
      (state.wouldBlockStdoutFrom > 0 && fd == 1 &&
       callForFd >= state.wouldBlockStdoutFrom &&
       (state.wouldBlockStdoutCount < 0 ||
        callForFd <
            state.wouldBlockStdoutFrom + state.wouldBlockStdoutCount))) {
    ++w.wouldBlock;
    errno = EAGAIN;
    return -1;
  }
  const int interruptEvery =
      state.mode == WriteSeam::Mode::kChopped ? 3 : state.interruptEvery;
  if (interruptEvery > 0 && state.calls % interruptEvery == 0) {
    ++w.interrupted;
    errno = EINTR;
    return -1;
  }
  size_t take = size;
  if (state.mode == WriteSeam::Mode::kChopped) {
    // Call 7 takes at most 1 byte, call 8 at most 2 and call 13 at most 7.
    take = std::min(take, static_cast<size_t>(1 + state.calls % 7));
  }
  if (state.limit > 0) take = std::min(take, state.limit);
  if (take < size) ++w.shortened;
  const char* bytes = static_cast<const char*>(data);
  if (fd == 1) {
    w.out.append(bytes, take);
  } else if (fd == 2) {
    w.err.append(bytes, take);
  } else {
    // The real result and errno pass through; a short write by the system itself is not counted in
    // `shortened`.
    return ::write(fd, data, take);
  }
  return static_cast<ssize_t>(take);
}

int seamPoll(pollfd* fds, nfds_t count, int timeout) {
  if (count != 1 || (fds[0].fd != 1 && fds[0].fd != 2)) {
    return ::poll(fds, count, timeout);
  }
  ++state.written.waits;
  // AnswerWaits(-EINTR) arrives here as a failed wait with errno EINTR.
  if (state.waitAnswer < 0) {
    errno = -state.waitAnswer;
    return -1;
  }
  fds[0].revents = static_cast<short>(state.waitAnswer);
  return 1;
}

}  // namespace

WriteSeam::WriteSeam(Mode mode) {
  // Clears what an earlier seam recorded, including through references its written() returned.
  state = State();
  state.mode = mode;
  sys::SetWriteCallForTesting(seamWrite);
  sys::SetPollCallForTesting(seamPoll);
}

WriteSeam::~WriteSeam() {
  sys::SetWriteCallForTesting(nullptr);
  sys::SetPollCallForTesting(nullptr);
}

void WriteSeam::TakeAtMost(std::size_t limit) { state.limit = limit; }

void WriteSeam::InterruptEvery(int every) { state.interruptEvery = every; }

void WriteSeam::FailFrom(int fd, int call, int errnum) {
  state.failFd = fd;
  state.failFrom = call;
  state.failErrno = errnum;
}

void WriteSeam::TakeNothingFrom(int fd, int call) {
  state.nothingFd = fd;
  state.nothingFrom = call;
}

void WriteSeam::WouldBlockEvery(int every) { state.wouldBlockEvery = every; }

void WriteSeam::WouldBlockStdout(int call, int count) {
  state.wouldBlockStdoutFrom = call;
  state.wouldBlockStdoutCount = count;
}

void WriteSeam::AnswerWaits(int events) { state.waitAnswer = events; }

const Written& WriteSeam::written() const { return state.written; }

int WriteSeam::calls() const { return state.calls; }

}  // namespace testsupport
