#ifndef KAVROLIN_TESTS_CLI_IN_PROCESS_H_
#define KAVROLIN_TESTS_CLI_IN_PROCESS_H_

#include <string>
#include <vector>

// Helpers for running the program's command line inside the test process,
// where its output can be captured, cut short or made to fail, and where
// argument lists beyond what exec allows can be given.

namespace clitest {

// Takes over the write call of sys::Write while it lives. Bytes for standard
// output and standard error are kept in memory; writes to other descriptors
// (the debug file) reach them, by the same rules.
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

  // From the `call`-th call for standard output on (counting from 1), every
  // call for it fails with `errnum` and takes nothing.
  void FailStdoutFrom(int call, int errnum);

  const std::string& out() const;
  const std::string& err() const;
  int stdoutCalls() const;  // calls for standard output, failed ones too
  int interrupted() const;  // calls failed with EINTR
  int shortened() const;    // calls that took fewer bytes than offered
};

// Moves the process into a fresh directory that holds txt/banner.txt with
// `banner` while it lives, and back again; the directory is removed.
class BannerDirectory {
 public:
  explicit BannerDirectory(const std::string& banner);
  ~BannerDirectory();
  BannerDirectory(const BannerDirectory&) = delete;
  BannerDirectory& operator=(const BannerDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

struct InProcessRun {
  std::string out;
  std::string err;
  int status = 0;  // the exit status that the returned error gives
};

// Runs `args` through RunCommandLine on a fresh copy of the root command,
// with a WriteSeam in `mode`.
InProcessRun RunInProcess(std::vector<std::string> args,
                          WriteSeam::Mode mode = WriteSeam::Mode::kWhole);

}  // namespace clitest

#endif  // KAVROLIN_TESTS_CLI_IN_PROCESS_H_
