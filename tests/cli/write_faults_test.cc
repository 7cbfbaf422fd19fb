// Output under writes that are cut short, interrupted or failing, made by
// the output helper's write seam, for every outcome of a run.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/run.h"
#include "cmd/root.h"
#include "gtest/gtest.h"
#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/in_process.h"
#include "tests/support/write_seam.h"

namespace {

using expected::kDescription;
using expected::kUsage;

using Args = std::vector<std::string>;
using testsupport::FileContents;
using testsupport::InProcessRun;
using testsupport::RunInProcess;
using testsupport::WriteSeam;

// Every output of a run comes out byte for byte as without the faults: the
// output helper takes up cut writes where they stopped and repeats
// interrupted ones.
TEST(ChoppedWrites, LeaveEveryOutputAsInANormalRun) {
  testsupport::BannerDirectory dir("ab c\n\xe2\x96\x88\xff");
  const std::string debugFile = dir.path() + "/debug";
  struct Case {
    const char* name;
    Args args;
    std::string out;
    std::string err;
    int status;
  };
  const std::string unknownLine = expected::kUnsupportedFlagZzLine;
  const Case cases[] = {
      {"banner",
       {},
       "\x1b[38;2;0;255;255ma\x1b[0m"
       "\x1b[38;2;0;182;255mb\x1b[0m"
       "\x1b[38;2;0;109;255m \x1b[0m"
       "\x1b[38;2;0;36;255mc\x1b[0m"
       "\x1b[38;2;18;0;237m\n\x1b[0m"
       "\x1b[38;2;55;0;201m\xe2\x96\x88\x1b[0m"
       "\x1b[38;2;91;0;164m\xef\xbf\xbd\x1b[0m",
       "",
       0},
      {"help", {"--help"}, expected::kHelp, "", 0},
      {"error report",
       {"--bogus"},
       "",
       expected::ErrorReport("unknown flag: --bogus"),
       1},
      {"completion answer",
       {"__complete", "-"},
       std::string(expected::kAllCandidateLines) + ":4\n",
       expected::kClosingNoFileComp,
       0},
      {"completion error line",
       {"__complete", "--zz="},
       ":0\n",
       unknownLine + expected::kClosingDefault,
       0},
  };
  setenv("BASH_COMP_DEBUG_FILE", debugFile.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(debugFile);
    const InProcessRun whole = RunInProcess(c.args, WriteSeam::Mode::kWhole);
    const std::string wholeDebug = FileContents(debugFile);
    std::filesystem::remove(debugFile);

    cli::Command root = cmd::rootCmd();
    WriteSeam seam(WriteSeam::Mode::kChopped);
    const sys::Error error = cli::RunCommandLine(root, c.args);
    EXPECT_GT(seam.written().interrupted, 0);
    EXPECT_GT(seam.written().shortened, 0);
    EXPECT_EQ(seam.out(), whole.out);
    EXPECT_EQ(seam.err(), whole.err);
    EXPECT_EQ(error.ok() ? 0 : 1, whole.status);
    EXPECT_EQ(FileContents(debugFile), wholeDebug);

    EXPECT_EQ(whole.out, c.out);
    EXPECT_EQ(whole.err, c.err);
    EXPECT_EQ(whole.status, c.status);
  }
  EXPECT_EQ(FileContents(debugFile), unknownLine);
  unsetenv("BASH_COMP_DEBUG_FILE");
}

// The help text goes out in three writes; the first that fails stops the
// ones after it, and its message goes to standard error.
TEST(FailingWrites, StopTheHelpTextAtTheFailedWrite) {
  const std::string pieces[] = {kDescription, "\n\n", kUsage};
  struct Case {
    int errnum;
    std::string message;
  };
  const Case cases[] = {
      {ENOSPC, "write /dev/stdout: no space left on device\n"},
      {EPIPE, "write /dev/stdout: broken pipe\n"},
      {EBADF, "write /dev/stdout: bad file descriptor\n"},
      {EIO, "write /dev/stdout: input/output error\n"},
  };
  for (const Case& c : cases) {
    for (int failing = 1; failing <= 3; ++failing) {
      SCOPED_TRACE(c.message + " at write " + std::to_string(failing));
      cli::Command root = cmd::rootCmd();
      WriteSeam seam;
      seam.FailStdoutFrom(failing, c.errnum);
      const sys::Error error = cli::RunCommandLine(root, {"-h"});
      std::string written;
      for (int k = 0; k + 1 < failing; ++k) written += pieces[k];
      EXPECT_EQ(seam.out(), written);
      EXPECT_EQ(seam.err(), c.message);
      EXPECT_EQ(seam.written().outWrites, failing);
      EXPECT_TRUE(error.ok());
    }
  }
}

// A write call that takes nothing and reports no error counts as a failed
// write, told as a full device, and ends its loop at once wherever it
// stands: the banner drops it, the help text reports it as its write
// failure, the completion answer drops it, and a debug file that takes
// nothing ends the request with its report and status 1.
TEST(WritesThatTakeNothing, EndEveryOutputWithItsOwnOutcome) {
  testsupport::BannerDirectory dir("ab c\n");
  const std::string debugFile = dir.path() + "/debug";
  struct Case {
    const char* name;
    Args args;
    int fd;  // the descriptor whose calls take nothing
    std::string out;
    std::string err;
    int status;
    std::string debug;  // what the debug file holds afterwards
  };
  const std::string unknownLine = expected::kUnsupportedFlagZzLine;
  const Case cases[] = {
      {"banner", {}, 1, "", "", 0, ""},
      {"help, first write",
       {"--help"},
       1,
       "",
       "write /dev/stdout: no space left on device\n",
       0,
       ""},
      {"completion answer",
       {"__complete", "--zz="},
       1,
       "",
       unknownLine + expected::kClosingDefault,
       0,
       unknownLine},
      {"debug file",
       {"__complete", "--zz="},
       WriteSeam::kOtherFd,
       "",
       "Error: write " + debugFile + ": no space left on device\n",
       1,
       ""},
  };
  setenv("BASH_COMP_DEBUG_FILE", debugFile.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(debugFile);
    cli::Command root = cmd::rootCmd();
    WriteSeam seam;
    seam.TakeNothingFrom(c.fd, 1);
    const sys::Error error = cli::RunCommandLine(root, c.args);
    EXPECT_EQ(seam.out(), c.out);
    EXPECT_EQ(seam.err(), c.err);
    EXPECT_EQ(error.ok() ? 0 : 1, c.status);
    // One call that took nothing, not one more.
    EXPECT_EQ(seam.written().tookNothing, 1);
    EXPECT_EQ(FileContents(debugFile), c.debug);
  }
  unsetenv("BASH_COMP_DEBUG_FILE");
}

}  // namespace
