#ifndef KAVROLIN_TESTS_CLI_IN_PROCESS_H_
#define KAVROLIN_TESTS_CLI_IN_PROCESS_H_

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/write_seam.h"

// Helpers for running the program's command line inside the test process,
// where its output can be captured, cut short or made to fail, and where
// argument lists beyond what exec allows can be given.

namespace clitest {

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
  testsupport::ScratchDir dir_;
  std::string previous_;
};

struct InProcessRun {
  std::string out;
  std::string err;
  int status = 0;  // the exit status that the returned error gives
};

// Runs `args` through RunCommandLine on a fresh copy of the root command,
// with a write seam in `mode`.
InProcessRun RunInProcess(
    std::vector<std::string> args,
    testsupport::WriteSeam::Mode mode = testsupport::WriteSeam::Mode::kWhole);

}  // namespace clitest

#endif  // KAVROLIN_TESTS_CLI_IN_PROCESS_H_
