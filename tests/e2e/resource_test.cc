// The built binary short of memory and reading or writing FIFOs and
// terminals: banner files that never end or are too large for the address
// space, command lines too large for it, debug files and banner files that
// are FIFOs or terminals.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/process.h"
#include "tests/support/expected_output.h"
#include "tests/support/scratch_dir.h"

namespace {

using Args = std::vector<std::string>;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// Long enough for any case here to end many times over, and only reached by
// a child that hangs.
constexpr unsigned kTimeoutSeconds = 10;

std::string pathIn(const testsupport::ScratchDir& dir, const char* relative) {
  return (std::filesystem::path(dir.path()) / relative).string();
}

// ---- Out of memory ----

// A banner file that does not fit in the address space is one more banner
// file that cannot be read: nothing is written, and the status stays 0.
TEST(OutOfMemory, OnTheBannerPathPrintsNothing) {
  if (const char* reason = e2e::AddressSpaceLimitSkipReason()) {
    GTEST_SKIP() << reason;
  }
  struct Case {
    const char* name;
    void (*make)(const std::string& banner);
  };
  const Case cases[] = {
      {"endless: a link to /dev/zero",
       [](const std::string& banner) {
         ASSERT_EQ(symlink("/dev/zero", banner.c_str()), 0);
       }},
      {"larger than the limit: a sparse file of 512 MiB",
       [](const std::string& banner) {
         const int fd = open(banner.c_str(), O_WRONLY | O_CREAT, 0644);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(ftruncate(fd, static_cast<off_t>(512 * kMiB)), 0);
         close(fd);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    std::filesystem::create_directories(pathIn(dir, "txt"));
    c.make(pathIn(dir, "txt/banner.txt"));
    e2e::Run run = e2e::RunOf({}, dir.path());
    run.addressSpaceLimit = 256 * kMiB;
    run.timeoutSeconds = kTimeoutSeconds;
    const e2e::Outcome outcome = e2e::RunKavrolin(run);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

// Half a million one-byte arguments take 5 MB on the child's stack (two
// bytes and a pointer each; a stack limit of 32 MiB lets exec take that
// many) and 16 MB once copied into strings (32 bytes each); parsing them
// copies the positional ones again. The 32 MiB of address space given to
// the child hold exec and the first copy but not the second, so a
// completion request runs out of memory inside the request. Either way the
// run ends with one line naming the cause and status 1; a completion
// request also with its closing line.
TEST(OutOfMemory, OnTheCommandLineEndsWithOneLine) {
  if (const char* reason = e2e::AddressSpaceLimitSkipReason()) {
    GTEST_SKIP() << reason;
  }
  struct Case {
    const char* name;
    Args args;
    std::string err;
  };
  const Args many(500000, "x");
  Args completion = {"__complete"};
  completion.insert(completion.end(), many.begin(), many.end());
  completion.push_back("");
  const Case cases[] = {
      {"positional arguments", many, expected::kOutOfMemoryReport},
      {"a completion request", completion, expected::kOutOfMemoryClosing},
  };
  testsupport::ScratchDir dir;
  dir.WriteBanner("ab");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Run run = e2e::RunOf(c.args, dir.path());
    run.stackLimit = 32 * kMiB;
    run.addressSpaceLimit = 32 * kMiB;
    run.timeoutSeconds = kTimeoutSeconds;
    const e2e::Outcome outcome = e2e::RunKavrolin(run);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.status, 1);
  }
}

// Address-space limits that leave the dynamically linked program (as the
// .deb ships it) less and less memory: from the smallest limit at which the
// run gets its whole output, 4 KiB lower at a time, down to where the
// dynamic loader cannot map the C library any more (status 127, before the
// program runs). Between the two, memory runs out so early that the C++
// runtime had none for its emergency pool of exceptions either. A bad flag
// still ends with its report or with "Error: out of memory", status 1; the
// banner without arguments prints nothing and keeps status 0; neither run
// ends by a signal.
TEST(OutOfMemory, AtStartUpEndsSoundlyBelowAnyLimit) {
  if (const char* reason = e2e::AddressSpaceLimitSkipReason()) {
    GTEST_SKIP() << reason;
  }
  struct Case {
    const char* name;
    Args args;
    // The whole run; err is a prefix of what the run writes there.
    std::string out;
    std::string err;
    int status;
    // The run out of memory.
    std::string outOfMemoryErr;
    int outOfMemoryStatus;
  };
  const Case cases[] = {
      {"a bad flag",
       {"--nope"},
       "",
       std::string(expected::kErrorPrefix) + "unknown flag: --nope\n",
       1,
       expected::kOutOfMemoryReport,
       1},
      {"the banner without arguments", {}, expected::kBannerAb, "", 0, "", 0},
  };
  constexpr std::uint64_t kStep = 4096;
  testsupport::ScratchDir dir;
  dir.WriteBanner("ab");
  std::vector<const char*> withoutOutOfMemory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int outOfMemoryRuns = 0;
    // Runs the program under `limit`; returns 1 for the whole run, 0 for
    // the run out of memory, -1 when the loader failed, after checking
    // that it is one of these.
    auto runUnder = [&](std::uint64_t limit) {
      SCOPED_TRACE("address space limit " + std::to_string(limit));
      e2e::Run run = e2e::RunOf(c.args, dir.path());
      run.binary = KAVROLIN_DYNAMIC_BINARY;
      run.addressSpaceLimit = limit;
      run.timeoutSeconds = kTimeoutSeconds;
      const e2e::Outcome outcome = e2e::RunKavrolin(run);
      EXPECT_EQ(outcome.signal, 0) << outcome.err;
      if (outcome.status == 127) return -1;
      const bool whole =
          c.err.empty() ? outcome.err.empty() : outcome.err.starts_with(c.err);
      if (whole && outcome.out == c.out && outcome.status == c.status) {
        return 1;
      }
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, c.outOfMemoryErr);
      EXPECT_EQ(outcome.status, c.outOfMemoryStatus);
      ++outOfMemoryRuns;
      return 0;
    };
    // The smallest limit with the whole run, found by bisection.
    std::uint64_t low = 0;
    std::uint64_t high = 256 * kMiB;
    ASSERT_EQ(runUnder(high), 1);
    while (high - low > kStep) {
      const std::uint64_t middle = (low + high) / 2 / kStep * kStep;
      (runUnder(middle) == 1 ? high : low) = middle;
    }
    outOfMemoryRuns = 0;
    std::uint64_t limit = high - kStep;
    for (int k = 0; k < 1024 && runUnder(limit) >= 0; ++k) limit -= kStep;
    EXPECT_EQ(runUnder(limit), -1) << "the loader still ran at " << limit;
    if (outOfMemoryRuns == 0) withoutOutOfMemory.push_back(c.name);
  }
  if (!withoutOutOfMemory.empty()) {
    GTEST_SKIP() << "on this system the loader fails wherever the program "
                    "would run out of memory, for "
                 << withoutOutOfMemory.front();
  }
}

// 2^20 four-byte characters and "!", 2^22 + 1 bytes, each at an exact
// position. The output, about 26 MB, fits in the 64 MiB of address space
// given to the child; what the worst case of 26 output bytes for each input
// byte would need (109 MB) does not. The work is bounded by the banner's
// size alone.
TEST(AddressSpaceLimit, BannerWhoseOutputFitsIsPrintedWhole) {
  if (const char* reason = e2e::AddressSpaceLimitSkipReason()) {
    GTEST_SKIP() << reason;
  }
  const e2e::ExactBanner banner = e2e::QuarterWayBanner(20);
  testsupport::ScratchDir dir;
  dir.WriteBanner(banner.text);
  e2e::Run run = e2e::RunOf({}, dir.path());
  run.addressSpaceLimit = 64 * kMiB;
  run.timeoutSeconds = kTimeoutSeconds;
  const e2e::Outcome outcome = e2e::RunKavrolin(run);
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.out.size(), banner.output.size());
  EXPECT_TRUE(outcome.out == banner.output);
}

// ---- FIFOs ----

// Opens the FIFO at `path` for writing once a reader has it open, waiting
// for that at most kTimeoutSeconds; returns a blocking descriptor, or -1.
int openWriteEndOnceRead(const std::string& path) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  for (;;) {
    // Without a reader this open fails at once with ENXIO.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) {
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until the reader has taken every byte written to `fd`, at most
// kTimeoutSeconds.
void waitUntilDrained(int fd) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  int unread = 0;
  while (ioctl(fd, FIONREAD, &unread) == 0 && unread > 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

e2e::Run completionRun(const std::string& dir, const std::string& debugFile,
                       Args args) {
  e2e::Run run = e2e::RunOf(std::move(args), dir);
  run.env = {"BASH_COMP_DEBUG_FILE=" + debugFile};
  run.timeoutSeconds = kTimeoutSeconds;
  return run;
}

// A FIFO that nobody reads cannot be opened without blocking, so it is
// skipped like any debug file that cannot be opened: the request is answered
// at once, not when a reader comes.
TEST(DebugFileFifo, WithoutAReaderIsSkipped) {
  testsupport::ScratchDir dir;
  const std::string fifo = pathIn(dir, "debug");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const e2e::Outcome outcome = e2e::RunKavrolin(
      completionRun(dir.path(), fifo, {"__complete", "--zz="}));
  EXPECT_EQ(outcome.signal, 0) << "the request did not end";
  EXPECT_EQ(outcome.out, ":0\n");
  EXPECT_EQ(outcome.err, std::string(expected::kUnsupportedFlagZzLine) +
                             expected::kClosingDefault);
  EXPECT_EQ(outcome.status, 0);
}

// A reader that takes the line in small pieces with pauses gets all of it,
// though the line is larger than a pipe holds: the program waits for the
// reader instead of giving up when the pipe is full.
TEST(DebugFileFifo, WithASlowReaderGetsTheWholeLine) {
  testsupport::ScratchDir dir;
  const std::string fifo = pathIn(dir, "debug");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(readEnd, 0);
  fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
  // Held until the request has ended, so that the reader sees the end of
  // the FIFO only then, not before the program opens it.
  const int heldWriteEnd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(heldWriteEnd, 0);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(readEnd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      received.append(buffer, static_cast<size_t>(got));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  const std::string name(100000, 'z');
  const e2e::Outcome outcome = e2e::RunKavrolin(
      completionRun(dir.path(), fifo, {"__complete", "--" + name + "="}));
  close(heldWriteEnd);
  reader.join();
  close(readEnd);
  const std::string line =
      expected::DebugErrorLine(expected::UnsupportedFlagMessage(name));
  EXPECT_EQ(outcome.signal, 0) << "the request did not end";
  EXPECT_EQ(received.size(), line.size());
  EXPECT_TRUE(received == line);
  EXPECT_EQ(outcome.out, ":0\n");
  EXPECT_TRUE(outcome.err == line + expected::kClosingDefault);
  EXPECT_EQ(outcome.status, 0);
}

// A banner that arrives through a FIFO piece by piece is printed as if read
// at once: each read adds to what came before. Every piece is taken by the
// program before the next is written, so each arrives in a read of its own.
TEST(BannerFifo, IsPrintedWholeHoweverTheWriterFeedsIt) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    int pauseMilliseconds;
  };
  const Case cases[] = {
      {"byte by byte", {"a", "b", " ", "c", "\n"}, 10},
      {"two pieces with a pause between", {"ab", " c\n"}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    std::filesystem::create_directories(pathIn(dir, "txt"));
    const std::string fifo = pathIn(dir, "txt/banner.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    bool fed = false;
    std::thread writer([&] {
      const int fd = openWriteEndOnceRead(fifo);
      if (fd < 0) return;
      for (size_t k = 0; k < c.pieces.size(); ++k) {
        if (k > 0) {
          waitUntilDrained(fd);
          std::this_thread::sleep_for(
              std::chrono::milliseconds(c.pauseMilliseconds));
        }
        if (write(fd, c.pieces[k].data(), c.pieces[k].size()) !=
            static_cast<ssize_t>(c.pieces[k].size())) {
          close(fd);
          return;
        }
      }
      close(fd);
      fed = true;
    });
    e2e::Run run = e2e::RunOf({}, dir.path());
    run.timeoutSeconds = kTimeoutSeconds;
    const e2e::Outcome outcome = e2e::RunKavrolin(run);
    writer.join();
    EXPECT_TRUE(fed) << "the program did not take the banner";
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.out, expected::kBannerAbSpaceC);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

// ---- Terminals ----

// A program that leads a session without a controlling terminal (started
// by a daemon, say) and opens a terminal for reading without O_NOCTTY makes
// it its controlling terminal on Linux; hanging that terminal up then ends
// the program with SIGHUP. The run starts in a session of its own with a
// banner that is the slave side of a pseudo-terminal, and the test hangs it
// up (closes the master side) while the program has it open. (The debug
// file is opened with O_NOCTTY too, but Linux gives no controlling
// terminal through an open for writing only, and BSD systems none through
// any open, so no test here could tell.)

// Waits until `fd`, a terminal, holds `count` bytes of unread input, at
// most kTimeoutSeconds; returns whether it does.
bool waitForInput(int fd, int count) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  int unread = -1;
  while (ioctl(fd, FIONREAD, &unread) == 0 && unread != count &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return unread == count;
}

// The banner is a terminal. The test types "ab" before the program starts,
// waits until the program has read it, and hangs up; the program's next
// read ends, and it prints the two letters it read.
TEST(BannerTerminal, IsReadWithoutBecomingTheControllingTerminal) {
  std::string slavePath;
  const int master = e2e::OpenRawPty(slavePath);
  ASSERT_GE(master, 0);
  // Kept by the test to see when the program has taken the input.
  const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  testsupport::ScratchDir dir;
  std::filesystem::create_directories(pathIn(dir, "txt"));
  ASSERT_EQ(symlink(slavePath.c_str(), pathIn(dir, "txt/banner.txt").c_str()),
            0);
  // Typed bytes reach the slave side a moment after the write.
  ASSERT_EQ(write(master, "ab", 2), 2);
  ASSERT_TRUE(waitForInput(slave, 2));
  std::thread typist([&] {
    EXPECT_TRUE(waitForInput(slave, 0)) << "the program did not read";
    close(master);
  });
  e2e::Run run = e2e::RunOf({}, dir.path());
  run.newSession = true;
  run.timeoutSeconds = kTimeoutSeconds;
  const e2e::Outcome outcome = e2e::RunKavrolin(run);
  typist.join();
  close(slave);
  EXPECT_EQ(outcome.signal, 0) << "ended by signal " << outcome.signal
                               << (outcome.signal == SIGHUP ? " (SIGHUP)" : "");
  EXPECT_EQ(outcome.out, expected::kBannerAb);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
