#ifndef KAVROLIN_TESTS_SUPPORT_IN_PROCESS_H_
#define KAVROLIN_TESTS_SUPPORT_IN_PROCESS_H_

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/write_seam.h"

// Running the program's command line inside the test process, where its
// output can be captured, cut short or made to fail, and where argument
// lists beyond what exec allows can be given.

namespace testsupport {

// Moves the process into a fresh directory that holds txt/banner.txt with
// `banner` while it lives, and back again; the directory is removed.
class BannerDirectory {
 public:
  explicit BannerDirectory(const std::string& banner);
  ~BannerDirectory();
  BannerDirectory(const BannerDirectory&) = delete;
  BannerDirectory& operator=(const BannerDirectory&) = delete;

  const std::string& path() const { return dir_.path(); }

 private:
  ScratchDir dir_;
  std::string previous_;
};

// What one run of the command line did.
struct InProcessRun {
  std::string out;  // the bytes written to standard output
  std::string err;  // the bytes written to standard error
  int status = 0;   // the exit status that the returned error gives
  // The calls of the write call for standard output, standard error and any
  // other descriptor (the debug file), failed ones too.
  int outWrites = 0;
  int errWrites = 0;
  int otherWrites = 0;
  bool actionRan = false;  // whether the root command's action was called
};

// Runs `args` through RunCommandLine on a fresh copy of the root command as
// it is at the call, with a write seam in `mode`. REQUIRES: no WriteSeam
// lives.
InProcessRun RunInProcess(std::vector<std::string> args,
                          WriteSeam::Mode mode = WriteSeam::Mode::kWhole);

}  // namespace testsupport

#endif  // KAVROLIN_TESTS_SUPPORT_IN_PROCESS_H_
