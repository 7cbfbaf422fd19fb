// The built binary under failing output and awkward files: standard streams
// on /dev/full, closed or broken, banner files that cannot be read or are
// large, and debug files that cannot be written. (A debug file that is a
// directory, sits in a missing directory or is /dev/full is in
// complete_test.cc.)

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/process.h"
#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

using expected::kBannerAb;
using expected::kClosingDefault;
using expected::kHelp;
using expected::kHiddenCompleteReport;
using expected::kUnsupportedFlagZzLine;

using Args = std::vector<std::string>;
using e2e::Sink;

// Every outcome with each standard stream full, closed or a broken pipe.
// A stream that is not captured has no expected bytes.
TEST(FailingStreams, GiveTheirMessagesAndStatus) {
  struct Case {
    const char* name;
    Args args;
    Sink out;
    Sink err;
    bool ignoreSigpipe;
    std::string wantOut;  // expected on a captured standard output
    std::string wantErr;  // expected on a captured standard error
    int status;           // -1: ended by SIGPIPE
  };
  constexpr Sink kCapture = Sink::kCapture;
  constexpr Sink kFull = Sink::kDevFull;
  constexpr Sink kClosed = Sink::kClosed;
  constexpr Sink kBroken = Sink::kBrokenPipe;
  constexpr Sink kSocket = Sink::kUnconnectedSocket;
  const Args banner = {};
  const Args help = {"--help"};
  const Args shortHelp = {"-h"};
  const Args error = {"--bogus"};
  const Args errorThenHelp = {"--bogus", "--help"};
  const Args shorthandError = {"-x"};
  const Args request = {"__complete", "--t"};
  const Args failing = {"__complete", "--zz="};
  const Args empty = {"__complete"};
  const std::string report = expected::ErrorReport("unknown flag: --bogus");
  const std::string answer =
      std::string(expected::kToggleCandidateLine) + ":4\n";
  const std::string closing = expected::kClosingNoFileComp;
  const std::string unknownLine = kUnsupportedFlagZzLine;
  const Case cases[] = {
      // The banner path reports nothing and keeps status 0.
      {"banner, stdout full", banner, kFull, kCapture, false, "", "", 0},
      {"banner, stdout closed", banner, kClosed, kCapture, false, "", "", 0},
      {"banner, stdout broken", banner, kBroken, kCapture, false, "", "", -1},
      {"banner, stdout broken, SIGPIPE ignored", banner, kBroken, kCapture,
       true, "", "", 0},
      {"banner, stderr full", banner, kCapture, kFull, false, kBannerAb, "", 0},
      {"banner, stderr closed", banner, kCapture, kClosed, false, kBannerAb, "",
       0},
      {"banner, both full", banner, kFull, kFull, false, "", "", 0},
      // Help: its writes stop at the first failure, whose message goes to
      // standard error; the request still ends with status 0.
      {"help, stdout full", help, kFull, kCapture, false, "",
       "write /dev/stdout: no space left on device\n", 0},
      {"help, stdout closed", help, kClosed, kCapture, false, "",
       "write /dev/stdout: bad file descriptor\n", 0},
      {"help, stdout broken, SIGPIPE ignored", help, kBroken, kCapture, true,
       "", "write /dev/stdout: broken pipe\n", 0},
      {"help, stdout broken", shortHelp, kBroken, kCapture, false, "", "", -1},
      {"banner, stdout an unconnected socket", banner, kSocket, kCapture, false,
       "", "", 0},
      // Its output is unaffected by standard error, and a message that
      // cannot be written is dropped.
      {"help, stderr full", help, kCapture, kFull, false, kHelp, "", 0},
      {"help, stderr closed", help, kCapture, kClosed, false, kHelp, "", 0},
      {"help, stderr broken", help, kCapture, kBroken, false, kHelp, "", 0},
      {"help, both full", help, kFull, kFull, false, "", "", 0},
      {"help, both closed", help, kClosed, kClosed, false, "", "", 0},
      {"help, both broken, SIGPIPE ignored", help, kBroken, kBroken, true, "",
       "", 0},
      // An error report goes to standard error alone.
      {"error, stdout full", error, kFull, kCapture, false, "", report, 1},
      {"error, stdout closed", error, kClosed, kCapture, false, "", report, 1},
      {"error, both closed", error, kClosed, kClosed, false, "", "", 1},
      // A failed write of the report changes nothing: status 1, and nothing
      // on standard output.
      {"error, stderr full", errorThenHelp, kCapture, kFull, false, "", "", 1},
      {"error, stderr closed", errorThenHelp, kCapture, kClosed, false, "", "",
       1},
      {"error, stderr broken, SIGPIPE ignored", errorThenHelp, kCapture,
       kBroken, true, "", "", 1},
      {"error, stderr broken", shorthandError, kCapture, kBroken, false, "", "",
       -1},
      // A completion answer: failed writes are ignored, a broken pipe ends
      // the process at the first write to it.
      {"request, stdout full", request, kFull, kCapture, false, "", closing, 0},
      {"request, stdout closed", request, kClosed, kCapture, false, "", closing,
       0},
      {"request, stdout broken", request, kBroken, kCapture, false, "", "", -1},
      {"request, stdout broken, SIGPIPE ignored", request, kBroken, kCapture,
       true, "", closing, 0},
      {"request, stderr full", request, kCapture, kFull, false, answer, "", 0},
      {"request, stderr closed", request, kCapture, kClosed, false, answer, "",
       0},
      {"request, stderr broken", request, kCapture, kBroken, false, answer, "",
       -1},
      {"request, stderr broken, SIGPIPE ignored", request, kCapture, kBroken,
       true, answer, "", 0},
      {"request, both closed", request, kClosed, kClosed, false, "", "", 0},
      // The error line goes out before the answer.
      {"failing request, stderr full", failing, kCapture, kFull, false, ":0\n",
       "", 0},
      {"failing request, stdout closed", failing, kClosed, kCapture, false, "",
       unknownLine + kClosingDefault, 0},
      {"failing request, stderr broken", failing, kCapture, kBroken, false, "",
       "", -1},
      // A request without words: the hidden command's report, status 1.
      {"no words, stdout closed", empty, kClosed, kCapture, false, "",
       kHiddenCompleteReport, 1},
      {"no words, stderr full", empty, kCapture, kFull, false, "", "", 1},
      {"no words, stderr closed", empty, kCapture, kClosed, false, "", "", 1},
      {"no words, stderr broken", empty, kCapture, kBroken, false, "", "", -1},
      {"no words, stderr broken, SIGPIPE ignored", empty, kCapture, kBroken,
       true, "", "", 1},
  };
  testsupport::ScratchDir dir;
  dir.WriteBanner("ab");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Run run = e2e::RunOf(c.args, dir.path());
    run.out = c.out;
    run.err = c.err;
    run.ignoreSigpipe = c.ignoreSigpipe;
    const e2e::Outcome outcome = e2e::RunKavrolin(run);
    if (c.out == kCapture) {
      EXPECT_EQ(outcome.out, c.wantOut);
    }
    if (c.err == kCapture) {
      EXPECT_EQ(outcome.err, c.wantErr);
    }
    if (c.status < 0) {
      EXPECT_EQ(outcome.signal, SIGPIPE);
    } else {
      EXPECT_EQ(outcome.signal, 0);
      EXPECT_EQ(outcome.status, c.status);
    }
  }
}

// A description that comes from the C library, not from the program's own
// texts, reads in lower case too, in the words of the program's C library:
// the help text written to a socket that was never connected.
TEST(FailingStreams, GiveTheCLibrarysDescriptionInLowerCase) {
#if defined(__APPLE__) || defined(KAVROLIN_UNDER_RUNNER)
  const std::string description = "socket is not connected";
#elif defined(__GLIBC__)
  const std::string description = "transport endpoint is not connected";
#else
  GTEST_SKIP() << "the C library's text for ENOTCONN is not known here";
  const std::string description;
#endif
  testsupport::ScratchDir dir;
  e2e::Run run = e2e::RunOf({"--help"}, dir.path());
  run.out = Sink::kUnconnectedSocket;
  const e2e::Outcome outcome = e2e::RunKavrolin(run);
  EXPECT_EQ(outcome.err, "write /dev/stdout: " + description + "\n");
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 0);
}

// With standard output closed, opening the debug file may hand it descriptor
// 1; the answer must still not land in it.
TEST(FailingStreams, ClosedStdoutKeepsTheAnswerOutOfTheDebugFile) {
  const Sink sinks[][2] = {{Sink::kClosed, Sink::kCapture},
                           {Sink::kClosed, Sink::kClosed},
                           {Sink::kClosed, Sink::kDevFull}};
  for (const auto& sink : sinks) {
    SCOPED_TRACE(static_cast<int>(sink[1]));
    testsupport::ScratchDir dir;
    const std::filesystem::path file =
        std::filesystem::path(dir.path()) / "debug";
    e2e::Run run = e2e::RunOf({"__complete", "--zz="}, dir.path());
    run.env = {"BASH_COMP_DEBUG_FILE=" + file.string()};
    run.out = sink[0];
    run.err = sink[1];
    const e2e::Outcome outcome = e2e::RunKavrolin(run);
    EXPECT_EQ(testsupport::FileContents(file), kUnsupportedFlagZzLine);
    if (sink[1] == Sink::kCapture) {
      EXPECT_EQ(outcome.err,
                std::string(kUnsupportedFlagZzLine) + kClosingDefault);
    }
    EXPECT_EQ(outcome.status, 0);
  }
}

// ---- Runs under another user ----

// What a run as another user gave, or why there was none.
struct UnprivilegedRun {
  e2e::Outcome outcome;
  std::string skip;  // not empty: the run could not show what it should
};

void writeAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

bool readAll(int fd, void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Runs `run` as the user nobody when the test runs as root (who may read and
// write any file), else as the current user. `probe` is a path that the run
// must not be able to open with `flags`; if it can, the case cannot show what
// it is for and is skipped.
UnprivilegedRun runUnprivileged(const e2e::Run& run, const std::string& probe,
                                int flags) {
  UnprivilegedRun result;
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0 && nobody == nullptr) {
    result.skip = "running as root and there is no user nobody";
    return result;
  }
  int channel[2];
  if (pipe(channel) != 0) {
    result.skip = "pipe failed";
    return result;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    // 0: ran; 1: could not drop privileges; 2: the probe could be opened.
    std::int32_t state = 0;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
         setuid(nobody->pw_uid) != 0)) {
      state = 1;
    } else if (const int fd = open(probe.c_str(), flags); fd >= 0) {
      close(fd);
      state = 2;
    }
    writeAll(channel[1], &state, sizeof state);
    if (state == 0) {
      const e2e::Outcome outcome = e2e::RunKavrolin(run);
      const std::int32_t numbers[2] = {outcome.status, outcome.signal};
      const std::uint64_t sizes[2] = {outcome.out.size(), outcome.err.size()};
      writeAll(channel[1], numbers, sizeof numbers);
      writeAll(channel[1], sizes, sizeof sizes);
      writeAll(channel[1], outcome.out.data(), outcome.out.size());
      writeAll(channel[1], outcome.err.data(), outcome.err.size());
    }
    _exit(0);
  }
  close(channel[1]);
  std::int32_t state = -1;
  std::int32_t numbers[2] = {-1, 0};
  std::uint64_t sizes[2] = {0, 0};
  const bool answered = readAll(channel[0], &state, sizeof state);
  if (answered && state == 0 && readAll(channel[0], numbers, sizeof numbers) &&
      readAll(channel[0], sizes, sizeof sizes)) {
    result.outcome.out.resize(sizes[0]);
    result.outcome.err.resize(sizes[1]);
    readAll(channel[0], result.outcome.out.data(), sizes[0]);
    readAll(channel[0], result.outcome.err.data(), sizes[1]);
    result.outcome.status = numbers[0];
    result.outcome.signal = numbers[1];
  }
  close(channel[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (state == 1) result.skip = "cannot switch to the user nobody";
  if (state == 2) result.skip = probe + " stays accessible to this user";
  if (!answered) result.skip = "the child gave no answer";
  // The binary or the scratch directory may be out of nobody's reach.
  if (state == 0 && result.outcome.status == 127) {
    result.skip = "the binary cannot be run as the user nobody";
  }
  if (state == 0 && result.outcome.status == 126) {
    result.skip = "the scratch directory cannot be entered as nobody";
  }
  return result;
}

// A scratch directory that another user may enter and read.
class SharedScratch : public testing::Test {
 protected:
  SharedScratch() {
    std::filesystem::permissions(dir_.path(),
                                 std::filesystem::perms::owner_all |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec);
  }

  // Gives the owner every permission back, so that everything can go.
  ~SharedScratch() override {
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(dir_.path(), ignored)) {
      std::filesystem::permissions(entry.path(),
                                   std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }

  std::filesystem::path path(const std::string& relative) const {
    return std::filesystem::path(dir_.path()) / relative;
  }

  testsupport::ScratchDir dir_;
};

using UnreadableBanner = SharedScratch;

TEST_F(UnreadableBanner, PrintsNothing) {
  dir_.WriteBanner("ab");
  chmod(path("txt").c_str(), 0755);
  chmod(path("txt/banner.txt").c_str(), 0);
  const UnprivilegedRun run = runUnprivileged(
      e2e::RunOf({}, dir_.path()), path("txt/banner.txt").string(), O_RDONLY);
  if (!run.skip.empty()) GTEST_SKIP() << run.skip;
  EXPECT_EQ(run.outcome.out, "");
  EXPECT_EQ(run.outcome.err, "");
  EXPECT_EQ(run.outcome.status, 0);
}

using UnwritableDebugFile = SharedScratch;

// A debug file that exists but may not be written, and one whose directory
// may not be written, are skipped like one that cannot be opened at all.
TEST_F(UnwritableDebugFile, IsSkipped) {
  dir_.WriteFile("locked/debug", "earlier\n");
  chmod(path("locked").c_str(), 0555);
  chmod(path("locked/debug").c_str(), 0444);
  for (const char* relative : {"locked/debug", "locked/new"}) {
    SCOPED_TRACE(relative);
    const std::string file = path(relative).string();
    e2e::Run request = e2e::RunOf({"__complete", "--zz="}, dir_.path());
    request.env = {"BASH_COMP_DEBUG_FILE=" + file};
    const UnprivilegedRun run =
        runUnprivileged(request, file, O_WRONLY | O_APPEND | O_CREAT);
    if (!run.skip.empty()) GTEST_SKIP() << run.skip;
    EXPECT_EQ(run.outcome.out, ":0\n");
    EXPECT_EQ(run.outcome.err,
              std::string(kUnsupportedFlagZzLine) + kClosingDefault);
    EXPECT_EQ(run.outcome.status, 0);
  }
  EXPECT_EQ(testsupport::FileContents(path("locked/debug")), "earlier\n");
  EXPECT_FALSE(std::filesystem::exists(path("locked/new")));
}

// ---- Debug file contents ----

// Each failing request appends its own line after what the file held; the
// file keeps its permissions.
TEST(DebugFileAppends, KeepEarlierContentAndTheOrderOfRequests) {
  testsupport::ScratchDir dir;
  const std::filesystem::path file =
      std::filesystem::path(dir.path()) / "debug";
  dir.WriteFile("debug", "earlier line\n");
  chmod(file.c_str(), 0600);
  const Args requests[] = {
      {"__complete", "--zz="},
      {"__complete", "--bogus", ""},
      {"__complete", "-"},  // no error: nothing is appended
      {"__completeNoDesc", "-y="},
  };
  for (const Args& args : requests) {
    e2e::Run run = e2e::RunOf(args, dir.path());
    run.env = {"BASH_COMP_DEBUG_FILE=" + file.string()};
    EXPECT_EQ(e2e::RunKavrolin(run).status, 0);
  }
  EXPECT_EQ(
      testsupport::FileContents(file),
      "earlier line\n" + std::string(kUnsupportedFlagZzLine) +
          expected::DebugErrorLine(expected::CompletionParseMessage(
              "--bogus", "unknown flag: --bogus")) +
          expected::DebugErrorLine(expected::UnsupportedFlagMessage("y")));
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// ---- Large banner files ----

// At least 64 MiB with one byte that is no space: printed unchanged, so the
// bad byte in it stays as it is.
TEST(LargeBanner, OfOneNonSpaceByteIsPrintedUnchanged) {
  std::string banner(std::size_t{64} << 20, ' ');
  banner.insert(banner.size() / 2, "\xff");
  testsupport::ScratchDir dir;
  dir.WriteBanner(banner);
  const e2e::Outcome outcome = e2e::RunKavrolin(e2e::RunOf({}, dir.path()));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  ASSERT_EQ(outcome.out.size(), banner.size());
  EXPECT_TRUE(outcome.out == banner);
}

// A sparse banner file of 2^63 - 1 bytes, the largest length a file can
// have, which a tmpfs takes without using memory: longer than a string can
// hold, it is a banner that cannot be read, so nothing is printed and the
// status stays 0, in the program as linked here and as the dynamic loader
// starts it. The file is made where a file system takes it (/dev/shm is a
// tmpfs on Linux), else the case is skipped; the reader's own test gives
// it the same length through its seam everywhere.
TEST(LargeBanner, OfTheLargestLengthPrintsNothing) {
  constexpr off_t kLargest = std::numeric_limits<off_t>::max();
  std::string dir;
  for (const std::string& base :
       {std::string("/dev/shm"),
        std::filesystem::temp_directory_path().string()}) {
    std::string pattern = base + "/kavrolin-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) continue;
    std::filesystem::create_directory(pattern + "/txt");
    const std::string banner = pattern + "/txt/banner.txt";
    const int fd = open(banner.c_str(), O_WRONLY | O_CREAT, 0644);
    const bool made = fd >= 0 && ftruncate(fd, kLargest) == 0;
    if (fd >= 0) close(fd);
    if (made) {
      dir = pattern;
      break;
    }
    std::filesystem::remove_all(pattern);
  }
  if (dir.empty()) {
    GTEST_SKIP() << "no file system here takes a file of 2^63 - 1 bytes";
  }
  for (const char* binary : {KAVROLIN_BINARY, KAVROLIN_DYNAMIC_BINARY}) {
    SCOPED_TRACE(binary);
    e2e::Run run = e2e::RunOf({}, dir);
    run.binary = binary;
    run.timeoutSeconds = 10;
    const e2e::Outcome outcome = e2e::RunKavrolin(run);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
  std::filesystem::remove_all(dir);
}

// 2^18 four-byte characters and "!", a megabyte: the step is exactly 2^-20,
// a byte's share, so the characters cover the first quarter of the gradient,
// every one of them at an exact position.
TEST(LargeBanner, OfAMegabyteIsColoredExactlyAlongTheFirstQuarter) {
  const e2e::ExactBanner banner = e2e::QuarterWayBanner(18);
  testsupport::ScratchDir dir;
  dir.WriteBanner(banner.text);
  const e2e::Outcome outcome = e2e::RunKavrolin(e2e::RunOf({}, dir.path()));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  ASSERT_EQ(outcome.out.size(), banner.output.size());
  EXPECT_TRUE(outcome.out == banner.output);
  EXPECT_TRUE(outcome.out.ends_with("\x1b[38;2;0;128;255m!\x1b[0m"));
}

}  // namespace
