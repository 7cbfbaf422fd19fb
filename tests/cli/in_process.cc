#include "tests/cli/in_process.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "cli/command.h"
#include "cli/run.h"
#include "cmd/root.h"
#include "gtest/gtest.h"

namespace clitest {

BannerDirectory::BannerDirectory(const std::string& banner) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kavrolin-cli-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
  std::filesystem::create_directory(path_ + "/txt");
  std::ofstream(path_ + "/txt/banner.txt", std::ios::binary) << banner;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

BannerDirectory::~BannerDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

InProcessRun RunInProcess(std::vector<std::string> args,
                          testsupport::WriteSeam::Mode mode) {
  cli::Command root = cmd::rootCmd;
  testsupport::WriteSeam seam(mode);
  const sys::Error error = cli::RunCommandLine(root, std::move(args));
  return {seam.out(), seam.err(), error.ok() ? 0 : 1};
}

}  // namespace clitest
