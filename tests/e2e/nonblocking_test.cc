// The built binary writing to standard streams that a parent left in
// non-blocking mode: pipes that are full when it starts and are read late,
// and a terminal. Every byte arrives as it does on a blocking stream.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/process.h"
#include "tests/support/expected_output.h"
#include "tests/support/scratch_dir.h"

namespace {

using expected::kHelp;

using Args = std::vector<std::string>;
using e2e::Sink;

// Long enough for any case here to end many times over, and only reached by
// a child that hangs.
constexpr unsigned kTimeoutSeconds = 60;

// A 256 KiB banner, about 3.4 MB once coloured: some fifty times what a pipe
// holds and far more than a terminal takes at a time, so that the program
// finds the stream full again and again, while the run stays a fraction of a
// second on a busy machine. It goes into a pipe that is full when the
// program starts and that the test begins to read only 300 ms later, and
// into a terminal, whose buffer takes a few KiB at a time: every byte of a
// blocking run arrives, in order, and the run ends as it does there.
TEST(NonBlockingStdout, GetsAllOfALargeBanner) {
  testsupport::ScratchDir dir;
  dir.WriteBanner(e2e::GeneratedBanner(std::size_t{256} << 10));
  e2e::Run blocking = e2e::RunOf({}, dir.path());
  blocking.timeoutSeconds = kTimeoutSeconds;
  const e2e::Outcome expected = e2e::RunKavrolin(blocking);
  ASSERT_EQ(expected.status, 0);
  ASSERT_EQ(expected.err, "");
  ASSERT_GT(expected.out.size(), std::size_t{3} << 20);

  struct Case {
    const char* name;
    Sink out;
    unsigned readDelayMilliseconds;
  };
  const Case cases[] = {
      {"full pipe, slow reader", Sink::kFullNonBlockingPipe, 300},
      {"terminal", Sink::kNonBlockingPty, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Run run = blocking;
    run.out = c.out;
    run.readDelayMilliseconds = c.readDelayMilliseconds;
    const e2e::Outcome outcome = e2e::RunKavrolin(run);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.size(), expected.out.size());
    EXPECT_TRUE(outcome.out == expected.out);
  }
}

// The help text, an error report and a completion answer into streams that
// are full and read late: each comes out whole.
TEST(NonBlockingStreams, GetEveryOtherOutputWhole) {
  testsupport::ScratchDir dir;
  dir.WriteBanner("ab");
  // Both streams full when the program starts, and read 300 ms later.
  const auto lateRun = [&dir](Args args) {
    e2e::Run run = e2e::RunOf(std::move(args), dir.path());
    run.out = Sink::kFullNonBlockingPipe;
    run.err = Sink::kFullNonBlockingPipe;
    run.readDelayMilliseconds = 300;
    run.timeoutSeconds = kTimeoutSeconds;
    return run;
  };
  struct Case {
    const char* name;
    e2e::Run run;
    std::string wantOut;
    std::string wantErr;
    int status;
  };
  const std::string report = expected::ErrorReport("unknown flag: --nope");
  const std::string answer = std::string(expected::kAllCandidateLines) + ":4\n";
  const Case cases[] = {
      {"help", lateRun({"--help"}), kHelp, "", 0},
      {"error report", lateRun({"--nope"}), "", report, 1},
      {"completion answer", lateRun({"__complete", "-"}), answer,
       expected::kClosingNoFileComp, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::Outcome outcome = e2e::RunKavrolin(c.run);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.out, c.wantOut);
    EXPECT_EQ(outcome.err, c.wantErr);
    EXPECT_EQ(outcome.status, c.status);
  }
}

}  // namespace
