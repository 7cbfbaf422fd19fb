/*
 * Runs the command line inside the test process, from a scratch directory with its own banner
 * file, and collects the output and status.
 */
#include "tests/cli/in_process.h"

#include <filesystem>
#include <utility>

#include "cli/command.h"
#include "cli/run.h"
#include "cmd/root.h"

namespace clitest {

BannerDirectory::BannerDirectory(const std::string& banner) {
  dir_.WriteBanner(banner);
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_.path());
}

BannerDirectory::~BannerDirectory() {
  // The process leaves the directory before dir_ is destroyed, and the error_code overload keeps a
  // failure from throwing here.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

InProcessRun RunInProcess(std::vector<std::string> args,
                          testsupport::WriteSeam::Mode mode) {
  cli::Command root = cmd::rootCmd();
  testsupport::WriteSeam seam(mode);
  const sys::Error error = cli::RunCommandLine(root, std::move(args));
  return {seam.out(), seam.err(), error.ok() ? 0 : 1};
}

}  // namespace clitest
