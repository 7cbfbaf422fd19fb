#ifndef KAVROLIN_TESTS_E2E_PROCESS_H_
#define KAVROLIN_TESTS_E2E_PROCESS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// How a standard stream of the child is set up.
enum class Sink {
  kCapture,     // a pipe that the test reads
  kDevFull,     // /dev/full: every write fails with ENOSPC
  kClosed,      // the descriptor is closed
  kBrokenPipe,  // a pipe whose read end is closed before the child starts
  // A pipe that the test reads, its write end in non-blocking mode and
  // already full when the child starts: the child's first write finds no
  // room. The test drops what it put there; the outcome holds only what the
  // child wrote.
  kFullNonBlockingPipe,
  // The slave side of a pseudo-terminal in raw mode, so that the bytes pass
  // unchanged, and in non-blocking mode; the test reads the master side.
  kNonBlockingPty,
  // A stream socket that was never connected: every write fails with
  // ENOTCONN, a description that comes from the C library.
  kUnconnectedSocket,
};

struct Run {
  // The program to run; nullptr runs the built kavrolin binary.
  const char* binary = nullptr;
  std::vector<std::string> args;  // after argument zero, as raw bytes
  std::vector<std::string> env;   // "NAME=value"; the child gets only these
  std::string dir;                // working directory of the child
  Sink out = Sink::kCapture;
  Sink err = Sink::kCapture;
  bool ignoreSigpipe = false;  // start the child with SIGPIPE ignored
  // The child calls setsid() before exec: it leads a session of its own and
  // has no controlling terminal. It starts with SIGHUP at its default, so
  // that a terminal it comes to control ends it when hung up.
  bool newSession = false;
  // The test starts reading the streams it captures this many milliseconds
  // after it has started the child, as a slow reader would.
  unsigned readDelayMilliseconds = 0;
  // Limits set in the child before exec; 0 leaves the limit as it is.
  std::uint64_t addressSpaceLimit = 0;  // RLIMIT_AS, in bytes
  std::uint64_t stackLimit = 0;         // RLIMIT_STACK, in bytes
  // The child gets SIGALRM after this many seconds (the alarm outlives
  // exec), so that a child that hangs ends with that signal; 0: no alarm.
  unsigned timeoutSeconds = 0;
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended the child, or 0
};

// Why a limit on the address space of the child cannot show what a test
// wants, or nullptr when it can: only Linux enforces RLIMIT_AS, a
// sanitizer build reserves terabytes of shadow memory at start-up, and a
// program started through a runner (another target's build, under an
// emulator) has the runner's memory. The test binary is built with the same
// flags as the program, or told of the runner, so its own build tells.
const char* AddressSpaceLimitSkipReason();

// Returns a run of `args` in the directory `dir` with both streams captured
// and an empty environment, the start of every run in the tests: they set
// any other field on it. (Designated initializers that leave fields out
// draw a warning from g++ 12.)
Run RunOf(std::vector<std::string> args, std::string dir);

// Runs the built kavrolin binary (or `run.binary`) as `run` describes and
// waits for it.
Outcome RunKavrolin(const Run& run);

// Returns a banner of `size` bytes, the same on every call: lines of ASCII
// art, runs of spaces and of U+2588 and a few other characters of two and
// four bytes, picked by a fixed pseudo-random sequence.
std::string GeneratedBanner(std::size_t size);

// A banner and what the program prints for it.
struct ExactBanner {
  std::string text;
  std::string output;
};

// Returns a banner of 2^`log2Characters` four-byte characters (U+1F600) and
// "!", 2^(log2Characters + 2) + 1 bytes, so that the step, one byte's share
// of the gradient, is exactly 2^-(log2Characters + 2) and every position is
// exact. The characters reach a quarter of the way, from cyan towards blue:
// red and blue stay 0 and 255, and green is the integer part of
// 255 (1 - 2 position) + 0.5, from 255 down to 128 at the "!".
ExactBanner QuarterWayBanner(unsigned log2Characters);

// Opens a new pseudo-terminal in raw mode: every byte written to one side
// reaches the other unchanged, and input is taken byte by byte. Returns the
// master side's descriptor (close-on-exec) and sets `slavePath` to the path
// of the slave side, or returns -1 after a test failure.
int OpenRawPty(std::string& slavePath);

}  // namespace e2e

#endif  // KAVROLIN_TESTS_E2E_PROCESS_H_
