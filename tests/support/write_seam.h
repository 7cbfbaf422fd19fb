#ifndef KAVROLIN_TESTS_SUPPORT_WRITE_SEAM_H_
#define KAVROLIN_TESTS_SUPPORT_WRITE_SEAM_H_

#include <cstddef>
#include <string>

namespace testsupport {

// What the output helper was asked to write while a WriteSeam lived: the
// bytes taken for standard output and standard error, and how many calls
// of the write call were made for each descriptor, failed ones too.
struct Written {
  std::string out;
  std::string err;
  int outWrites = 0;
  int errWrites = 0;
  int otherWrites = 0;  // to any other descriptor, such as the debug file
  int interrupted = 0;  // calls failed with EINTR
  int shortened = 0;    // calls that took fewer bytes than offered
  int wouldBlock = 0;   // calls failed with EAGAIN
  int waits = 0;        // waits for room on standard output or error
  int tookNothing = 0;  // calls that returned 0 (TakeNothingFrom)
};

// Takes over the write call of sys::Write while it lives, and the wait for
// room that follows an EAGAIN answer. Bytes for standard output and standard
// error are kept in memory and never reach those descriptors, and a wait for
// either is answered at once; writes to any other descriptor (the debug
// file) reach it, by the same rules, and waits for it are real. Unless told
// otherwise every call takes all of its bytes.
// REQUIRES: no other WriteSeam lives.
class WriteSeam {
 public:
  enum class Mode {
    kWhole,    // every call takes all of its bytes
    kChopped,  // every third call fails with EINTR, the others take 1 to 7
               // bytes
  };

  explicit WriteSeam(Mode mode = Mode::kWhole);
  ~WriteSeam();
  WriteSeam(const WriteSeam&) = delete;
  WriteSeam& operator=(const WriteSeam&) = delete;

  // Every call takes at most `limit` bytes.
  void TakeAtMost(std::size_t limit);

  // Every `every`-th call, counted over all descriptors, fails with EINTR.
  void InterruptEvery(int every);

  // From the `call`-th call for descriptor `fd` on (counting from 1), every
  // call for it fails with `errnum` and takes nothing.
  void FailFrom(int fd, int call, int errnum);
  void FailStdoutFrom(int call, int errnum) { FailFrom(1, call, errnum); }

  // Stands for every descriptor but standard output and standard error (the
  // debug file) where a descriptor is asked for below.
  static constexpr int kOtherFd = -1;

  // From the `call`-th call for descriptor `fd` on (counting from 1), every
  // call for it takes nothing and reports no error: it returns 0. So that a
  // writer which tries again at once ends instead of spinning, the 100th
  // such call and every one after it fail with EIO instead.
  void TakeNothingFrom(int fd, int call);

  // Every `every`-th call, counted over all descriptors, fails with EAGAIN
  // as a full stream in non-blocking mode does, and the calls between find
  // room. REQUIRES: every >= 2.
  void WouldBlockEvery(int every);

  // The `count` calls for standard output from its `call`-th on fail with
  // EAGAIN; with `count` < 0, every call from then on, as for a stream that
  // never has room again.
  void WouldBlockStdout(int call, int count);

  // A wait for standard output or standard error reports `events` (POLLOUT
  // unless told otherwise). A negative value makes the wait fail with errno
  // -`events`.
  void AnswerWaits(int events);

  const Written& written() const;
  const std::string& out() const { return written().out; }
  const std::string& err() const { return written().err; }
  // Calls over all descriptors, failed ones too.
  int calls() const;
};

}  // namespace testsupport

#endif  // KAVROLIN_TESTS_SUPPORT_WRITE_SEAM_H_
