#ifndef KAVROLIN_TESTS_SUPPORT_CAPTURE_H_
#define KAVROLIN_TESTS_SUPPORT_CAPTURE_H_

#include <string>
#include <utility>

namespace testsupport {

// Sends the process's standard output and standard error to temporary files
// while it lives, so that a test can read what the code under test wrote.
class CapturedStreams {
 public:
  CapturedStreams();
  ~CapturedStreams();
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;

  // Restores the streams (once) and returns everything written to them.
  std::string out();
  std::string err();

 private:
  void restore();

  int savedOut_ = -1;
  int savedErr_ = -1;
  int outFile_ = -1;
  int errFile_ = -1;
  bool restored_ = false;
};

// Runs `action` with standard output and standard error captured and returns
// every byte written to standard output. Test assertions belong outside
// `action`, since GoogleTest prints to the same descriptors.
template <typename Action>
std::string CaptureStdout(Action&& action) {
  CapturedStreams streams;
  std::forward<Action>(action)();
  return streams.out();
}

}  // namespace testsupport

#endif  // KAVROLIN_TESTS_SUPPORT_CAPTURE_H_
