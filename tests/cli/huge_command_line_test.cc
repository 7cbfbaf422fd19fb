// Argument lists far beyond what exec allows, run in process: a million
// arguments through the parser and through the completion scan, and single
// arguments of a mebibyte. Linear work at these sizes takes a second or two
// even with the sanitizers, while quadratic work (10^12 steps and more)
// would take far longer than the deadline of two minutes that each test
// runs under, which then ends the test process. The outcomes that only end
// a parse (help, an error) take shorter lists: the parse before them is the
// one the million arguments go through.

#include <unistd.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/expected_output.h"
#include "tests/support/in_process.h"

namespace {

using expected::ErrorReport;
using expected::kBannerAb;
using expected::kUsage;

using Args = std::vector<std::string>;
using testsupport::InProcessRun;
using testsupport::RunInProcess;

constexpr std::size_t kMillion = 1000000;
constexpr std::size_t kThousand = 1000;
constexpr unsigned kDeadlineSeconds = 120;

class HugeCommandLine : public testing::Test {
 protected:
  HugeCommandLine() : dir_("ab") { alarm(kDeadlineSeconds); }
  ~HugeCommandLine() override { alarm(0); }

  testsupport::BannerDirectory dir_;
};

// A list of `count` arguments that sets and clears the toggle in turn, with
// a positional argument after each flag.
Args flagsAndPositionals(std::size_t count) {
  Args args;
  args.reserve(count + 2);
  for (std::size_t k = 0; k < count / 2; ++k) {
    args.push_back(k % 2 == 0 ? "-t" : "--toggle=false");
    args.push_back("x");
  }
  return args;
}

TEST_F(HugeCommandLine, AMillionArgumentsEndInEachOutcome) {
  const InProcessRun banner = RunInProcess(flagsAndPositionals(kMillion));
  EXPECT_EQ(banner.out, kBannerAb);
  EXPECT_EQ(banner.err, "");
  EXPECT_EQ(banner.status, 0);

  Args help = flagsAndPositionals(kThousand);
  help.push_back("--help");
  const InProcessRun helpRun = RunInProcess(help);
  EXPECT_TRUE(helpRun.out.ends_with(kUsage));
  EXPECT_EQ(helpRun.err, "");
  EXPECT_EQ(helpRun.status, 0);

  Args bogus = flagsAndPositionals(kThousand);
  bogus.push_back("--bogus");
  bogus.push_back("-h");
  const InProcessRun error = RunInProcess(bogus);
  EXPECT_EQ(error.out, "");
  EXPECT_EQ(error.err, ErrorReport("unknown flag: --bogus"));
  EXPECT_EQ(error.status, 1);
}

TEST_F(HugeCommandLine, AMillionRequestWordsAreAnswered) {
  // Toggle is given, so only help is offered.
  Args given = {"__complete"};
  given.insert(given.end(), kThousand, "-t");
  given.push_back("-");
  const InProcessRun answer = RunInProcess(given);
  EXPECT_EQ(answer.out, std::string(expected::kHelpCandidateLines) + ":4\n");
  EXPECT_EQ(answer.err, expected::kClosingNoFileComp);
  EXPECT_EQ(answer.status, 0);

  // The command word after a million words that the scan skips in pairs,
  // and a parse error that lists every preceding word.
  Args request;
  request.reserve(kMillion + 2);
  for (std::size_t k = 0; k < kMillion / 2; ++k) {
    request.push_back("--v");
    request.push_back("x");
  }
  request.push_back("__complete");
  request.push_back("");
  std::string list;
  for (std::size_t k = 0; k < kMillion / 2; ++k) list += " --v x";
  const InProcessRun failing = RunInProcess(std::move(request));
  EXPECT_EQ(failing.out, ":0\n");
  EXPECT_EQ(failing.err,
            expected::DebugErrorLine(expected::CompletionParseMessage(
                list.substr(1), "unknown flag: --v")) +
                expected::kClosingDefault);
  EXPECT_EQ(failing.status, 0);
}

TEST_F(HugeCommandLine, ArgumentsOfManyMegabytes) {
  const std::string name(std::size_t{1} << 20, 'n');
  const InProcessRun unknown = RunInProcess({"-t", "--" + name + "=1"});
  EXPECT_EQ(unknown.out, "");
  EXPECT_TRUE(unknown.err == ErrorReport("unknown flag: --" + name));
  EXPECT_EQ(unknown.status, 1);

  // The value is quoted twice in the message.
  const std::string value(std::size_t{1} << 20, 'y');
  const InProcessRun invalid = RunInProcess({"--toggle=" + value});
  const std::string quoted = "\"" + value + "\"";
  EXPECT_TRUE(invalid.err == ErrorReport("invalid argument " + quoted +
                                         " for \"-t, --toggle\" flag: "
                                         "boolean conversion of " +
                                         quoted + ": invalid syntax"));
  EXPECT_EQ(invalid.status, 1);

  // A flag group is read byte by byte.
  const std::string group = "-" + std::string(std::size_t{1} << 20, 't');
  const InProcessRun toggles = RunInProcess({group});
  EXPECT_EQ(toggles.out, kBannerAb);
  EXPECT_EQ(toggles.status, 0);
  const InProcessRun late = RunInProcess({group + "hx"});
  EXPECT_EQ(late.err, ErrorReport("unknown shorthand flag: 'x' in -x"));
  EXPECT_EQ(late.status, 1);

  // Positional arguments of 1 MiB with "--help" among them.
  const InProcessRun help = RunInProcess({name, "--help", name});
  EXPECT_TRUE(help.out.ends_with(kUsage));
  EXPECT_EQ(help.status, 0);
}

}  // namespace
