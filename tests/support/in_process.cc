#include "tests/support/in_process.h"

#include <filesystem>
#include <utility>

#include "cli/command.h"
#include "cli/run.h"
#include "cmd/root.h"

namespace testsupport {

namespace {

// The action of the command being run, and whether it was called. An
// action is a plain function, so the one that records the call finds them
// here.
cli::Action runAction = nullptr;
bool actionCalled = false;

void recordingAction(cli::Command& command,
                     const std::vector<std::string>& positional) {
  actionCalled = true;
  if (runAction != nullptr) runAction(command, positional);
}

}  // namespace

BannerDirectory::BannerDirectory(const std::string& banner) {
  dir_.WriteBanner(banner);
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_.path());
}

BannerDirectory::~BannerDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

InProcessRun RunInProcess(std::vector<std::string> args, WriteSeam::Mode mode) {
  cli::Command root = cmd::rootCmd();
  runAction = root.action;
  actionCalled = false;
  root.action = recordingAction;
  InProcessRun run;
  {
    WriteSeam seam(mode);
    const sys::Error error = cli::RunCommandLine(root, std::move(args));
    const Written& written = seam.written();
    run.out = written.out;
    run.err = written.err;
    run.status = error.ok() ? 0 : 1;
    run.outWrites = written.outWrites;
    run.errWrites = written.errWrites;
    run.otherWrites = written.otherWrites;
  }
  run.actionRan = actionCalled;
  return run;
}

}  // namespace testsupport
