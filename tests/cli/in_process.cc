#include "tests/cli/in_process.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "cli/command.h"
#include "cli/run.h"
#include "cmd/root.h"
#include "gtest/gtest.h"
#include "internal/sys/write.h"

namespace clitest {

namespace {

struct State {
  WriteSeam::Mode mode = WriteSeam::Mode::kWhole;
  int failFrom = 0;
  int failErrno = 0;
  std::string out;
  std::string err;
  int calls = 0;
  int stdoutCalls = 0;
  int interrupted = 0;
  int shortened = 0;
};

State state;

ssize_t seamWrite(int fd, const void* data, size_t size) {
  ++state.calls;
  if (fd == 1) {
    ++state.stdoutCalls;
    if (state.failFrom > 0 && state.stdoutCalls >= state.failFrom) {
      errno = state.failErrno;
      return -1;
    }
  }
  size_t take = size;
  if (state.mode == WriteSeam::Mode::kChopped) {
    if (state.calls % 3 == 0) {
      ++state.interrupted;
      errno = EINTR;
      return -1;
    }
    take = std::min(size, static_cast<size_t>(1 + state.calls % 7));
  }
  if (take < size) ++state.shortened;
  const char* bytes = static_cast<const char*>(data);
  if (fd == 1) {
    state.out.append(bytes, take);
  } else if (fd == 2) {
    state.err.append(bytes, take);
  } else {
    return ::write(fd, data, take);
  }
  return static_cast<ssize_t>(take);
}

}  // namespace

WriteSeam::WriteSeam(Mode mode) {
  state = State();
  state.mode = mode;
  sys::SetWriteCallForTesting(seamWrite);
}

WriteSeam::~WriteSeam() { sys::SetWriteCallForTesting(nullptr); }

void WriteSeam::FailStdoutFrom(int call, int errnum) {
  state.failFrom = call;
  state.failErrno = errnum;
}

const std::string& WriteSeam::out() const { return state.out; }
const std::string& WriteSeam::err() const { return state.err; }
int WriteSeam::stdoutCalls() const { return state.stdoutCalls; }
int WriteSeam::interrupted() const { return state.interrupted; }
int WriteSeam::shortened() const { return state.shortened; }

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

InProcessRun RunInProcess(std::vector<std::string> args, WriteSeam::Mode mode) {
  cli::Command root = cmd::rootCmd;
  WriteSeam seam(mode);
  const sys::Error error = cli::RunCommandLine(root, std::move(args));
  return {seam.out(), seam.err(), error.ok() ? 0 : 1};
}

}  // namespace clitest
