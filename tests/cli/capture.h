#ifndef KAVROLIN_TESTS_CLI_CAPTURE_H_
#define KAVROLIN_TESTS_CLI_CAPTURE_H_

#include <string>

namespace clitest {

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

}  // namespace clitest

#endif  // KAVROLIN_TESTS_CLI_CAPTURE_H_
