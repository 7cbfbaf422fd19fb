// Every allocation of a run made to fail in turn, in the copy of the program
// whose operator new fails the allocations its environment names
// (kavrolin_alloc_fail, tests/support/alloc_fail_shim.cc): the N-th alone,
// and every one from the N-th on, for N from 1 to the number of allocations
// of the run, some of them with standard output on a full device as well;
// every one from the N-th on with no emergency pool for exceptions either.
// Each run ends with the run's normal result or with its documented result
// when out of memory, never by a signal, with two reports or with part of
// its output and a failing status.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/process.h"
#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

using Args = std::vector<std::string>;

using expected::kOutOfMemoryClosing;
using expected::kOutOfMemoryReport;

// Only reached by a child that hangs.
constexpr unsigned kTimeoutSeconds = 30;

// What a run out of memory ends with. Before the command line has been
// taken (making the root command, copying the arguments, parsing), every
// run ends as kCommand does.
enum class Ending {
  kCommand,     // one line on standard error, status 1
  kBanner,      // in the banner action: nothing on either stream, status 0
  kCompletion,  // in the request: that line, or it and the closing line of
                // the error directive
};

struct Case {
  const char* name;
  Args args;
  bool debugFile;  // BASH_COMP_DEBUG_FILE names a file in the scratch dir
  Ending ending;
  // Standard output is /dev/full, so that the run meets a failed write as
  // well: one it reports (the help text's) or one it drops.
  bool fullStdout;
};

const Case kCases[] = {
    {"banner", {}, false, Ending::kBanner, false},
    {"help", {"--help"}, false, Ending::kCommand, false},
    {"bad_flag", {"--nope"}, false, Ending::kCommand, false},
    {"completion", {"__complete", "-"}, false, Ending::kCompletion, false},
    {"completion_debug_file",
     {"__complete", "--zz="},
     true,
     Ending::kCompletion,
     false},
    {"banner_full", {}, false, Ending::kBanner, true},
    {"help_full", {"--help"}, false, Ending::kCommand, true},
    {"completion_error_full",
     {"__complete", "--nope", ""},
     false,
     Ending::kCompletion,
     true},
    {"completion_error_full_debug_file",
     {"__complete", "--nope", ""},
     true,
     Ending::kCompletion,
     true},
};

// The count file of the shim: "allocations A failed F".
struct Counts {
  std::uint64_t allocations = 0;
  std::uint64_t failed = 0;
  bool read = false;
};

Counts readCounts(const std::string& path) {
  Counts counts;
  const std::string line = testsupport::FileContents(path);
  unsigned long long allocations = 0;
  unsigned long long failed = 0;
  if (std::sscanf(line.c_str(), "allocations %llu failed %llu", &allocations,
                  &failed) == 2) {
    counts = {allocations, failed, true};
  }
  return counts;
}

bool sameOutcome(const e2e::Outcome& a, const e2e::Outcome& b) {
  return a.out == b.out && a.err == b.err && a.status == b.status &&
         a.signal == b.signal;
}

// Whether `outcome` is what the run documents for running out of memory.
bool outOfMemoryOutcome(const e2e::Outcome& outcome, Ending ending) {
  if (outcome.signal != 0 || !outcome.out.empty()) return false;
  switch (ending) {
    case Ending::kBanner:
      if (outcome.err.empty() && outcome.status == 0) return true;
      return outcome.err == kOutOfMemoryReport && outcome.status == 1;
    case Ending::kCommand:
      return outcome.err == kOutOfMemoryReport && outcome.status == 1;
    case Ending::kCompletion:
      return (outcome.err == kOutOfMemoryReport ||
              outcome.err == kOutOfMemoryClosing) &&
             outcome.status == 1;
  }
  return false;
}

std::string describe(const e2e::Outcome& outcome) {
  return "status " + std::to_string(outcome.status) + ", signal " +
         std::to_string(outcome.signal) + ", out (" +
         std::to_string(outcome.out.size()) + " bytes) \"" +
         outcome.out.substr(0, 200) + "\", err \"" +
         outcome.err.substr(0, 400) + "\"";
}

class AllocationFailure
    : public testing::TestWithParam<std::tuple<std::size_t, bool>> {};

TEST_P(AllocationFailure, EndsTheRunAsDocumented) {
  const Case& c = kCases[std::get<0>(GetParam())];
  const bool failFrom = std::get<1>(GetParam());
  testsupport::ScratchDir dir;
  // 2 KiB, the size of a banner at every shell start.
  dir.WriteBanner(e2e::GeneratedBanner(2048));
  const std::string countFile = dir.path() + "/count";
  const std::string debugFile = dir.path() + "/debug";

  e2e::Run run = e2e::RunOf(c.args, dir.path());
  run.timeoutSeconds = kTimeoutSeconds;
  if (c.fullStdout) run.out = e2e::Sink::kDevFull;
  if (c.debugFile) run.env.push_back("BASH_COMP_DEBUG_FILE=" + debugFile);
  const e2e::Outcome normal = e2e::RunKavrolin(run);
  const std::string normalDebug = testsupport::FileContents(debugFile);
  ASSERT_EQ(normal.signal, 0);

  run.binary = KAVROLIN_ALLOC_FAIL_BINARY;
  run.env.push_back("KAVROLIN_ALLOC_COUNT_FILE=" + countFile);
  std::filesystem::remove(debugFile);
  const e2e::Outcome counted = e2e::RunKavrolin(run);
  const Counts total = readCounts(countFile);
  ASSERT_TRUE(total.read) << "no count from " << KAVROLIN_ALLOC_FAIL_BINARY;
  EXPECT_EQ(total.failed, 0u);
  ASSERT_GT(total.allocations, 0u);
  EXPECT_TRUE(sameOutcome(counted, normal)) << describe(counted);
  EXPECT_EQ(testsupport::FileContents(debugFile), normalDebug);
  // With a working standard output the run allocates nothing once its first
  // byte is out (the cases above show it), and until then the run on a full
  // device is the same run: every allocation past that count comes after a
  // write has failed, and may not change the run's result.
  std::uint64_t beforeOutput = total.allocations;
  if (c.fullStdout) {
    run.out = e2e::Sink::kCapture;
    (void)e2e::RunKavrolin(run);
    beforeOutput = readCounts(countFile).allocations;
    run.out = e2e::Sink::kDevFull;
    ASSERT_GT(beforeOutput, 0u);
  }

  run.env.push_back(failFrom ? "KAVROLIN_ALLOC_FAIL_FROM=1"
                             : "KAVROLIN_ALLOC_FAIL_FROM=0");
  // Memory that runs out for good leaves the C++ runtime, at worst, with no
  // emergency pool for the exception either (memory was short from the
  // start): only memory that the run gives back can carry it.
  run.env.push_back(failFrom ? "KAVROLIN_ALLOC_NO_POOL=1"
                             : "KAVROLIN_ALLOC_NO_POOL=0");
  run.env.push_back("");
  int outOfMemoryRuns = 0;
  for (std::uint64_t n = 1; n <= total.allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " +
                 std::to_string(total.allocations) + " fails" +
                 (failFrom ? ", and every one after it" : ""));
    run.env.back() = "KAVROLIN_ALLOC_FAIL_AT=" + std::to_string(n);
    std::filesystem::remove(debugFile);
    std::filesystem::remove(countFile);
    const e2e::Outcome outcome = e2e::RunKavrolin(run);
    const Counts counts = readCounts(countFile);
    EXPECT_TRUE(counts.read && counts.failed > 0)
        << "the run did not reach the allocation";
    const bool outOfMemory = outOfMemoryOutcome(outcome, c.ending);
    EXPECT_TRUE(outOfMemory || sameOutcome(outcome, normal))
        << describe(outcome);
    if (n > beforeOutput) {
      EXPECT_TRUE(sameOutcome(outcome, normal))
          << "after a failed write: " << describe(outcome);
    }
    // A debug line is written only once every text of the request is made.
    EXPECT_EQ(testsupport::FileContents(debugFile),
              outOfMemory ? "" : normalDebug);
    if (outOfMemory) ++outOfMemoryRuns;
  }
  EXPECT_GT(outOfMemoryRuns, 0) << "no failure showed";
}

INSTANTIATE_TEST_SUITE_P(
    EveryAllocation, AllocationFailure,
    testing::Combine(testing::Range(std::size_t{0}, std::size(kCases)),
                     testing::Bool()),
    [](const testing::TestParamInfo<AllocationFailure::ParamType>& info) {
      return std::string(kCases[std::get<0>(info.param)].name) +
             (std::get<1>(info.param) ? "_and_after" : "_alone");
    });

}  // namespace
