#include "tests/e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "gtest/gtest.h"

namespace e2e {

namespace {

// The parent's view of a standard stream of the child: the descriptor the
// test reads (or -1), the one the child gets (or -1 when the child sets up
// its own), and how many bytes the test put in front of the child's.
struct StreamEnds {
  int read = -1;
  int child = -1;
  std::size_t filler = 0;
};

// Fills the pipe whose write end `fd` is in non-blocking mode until it takes
// no more; returns the number of bytes put in.
std::size_t fillPipe(int fd) {
  static const std::string chunk(4096, '#');
  std::size_t filled = 0;
  // Whole pages first, then single bytes for the room left in the last one.
  for (std::size_t size : {chunk.size(), std::size_t{1}}) {
    for (;;) {
      const ssize_t written = write(fd, chunk.data(), size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      filled += static_cast<std::size_t>(written);
    }
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK) {
    ADD_FAILURE() << "filling a pipe: " << strerror(errno);
  }
  return filled;
}

// Makes the ends of a stream set up as `sink`.
StreamEnds openStream(Sink sink) {
  StreamEnds ends;
  switch (sink) {
    case Sink::kCapture:
    case Sink::kBrokenPipe:
    case Sink::kFullNonBlockingPipe: {
      int fds[2];
      if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return ends;
      }
      ends.read = fds[0];
      ends.child = fds[1];
      // A broken pipe loses its reader before the child exists, so the
      // child's first write fails deterministically.
      if (sink == Sink::kBrokenPipe) {
        close(ends.read);
        ends.read = -1;
      }
      if (sink == Sink::kFullNonBlockingPipe) {
        fcntl(ends.child, F_SETFL, fcntl(ends.child, F_GETFL) | O_NONBLOCK);
        ends.filler = fillPipe(ends.child);
      }
      break;
    }
    case Sink::kNonBlockingPty: {
      std::string slavePath;
      ends.read = OpenRawPty(slavePath);
      if (ends.read < 0) break;
      ends.child = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (ends.child < 0) ADD_FAILURE() << "open " << slavePath;
      break;
    }
    case Sink::kUnconnectedSocket:
      ends.child = socket(AF_UNIX, SOCK_STREAM, 0);
      if (ends.child < 0) ADD_FAILURE() << "socket: " << strerror(errno);
      break;
    case Sink::kDevFull:
    case Sink::kClosed:
      break;
  }
  return ends;
}

// Sets up descriptor `target` of the child according to `sink`; `childEnd`
// is the descriptor made for it by openStream.
void setUpChildStream(int target, Sink sink, int childEnd) {
  switch (sink) {
    case Sink::kDevFull: {
      int fd = open("/dev/full", O_WRONLY);
      dup2(fd, target);
      if (fd != target) close(fd);
      break;
    }
    case Sink::kClosed:
      close(target);
      break;
    default:
      dup2(childEnd, target);
      break;
  }
}

// Reads both streams until each ends (end of file, or EIO for a terminal
// whose slave side is closed), dropping the first `filler` bytes of each.
void readAll(StreamEnds& outEnds, StreamEnds& errEnds, std::string& out,
             std::string& err) {
  pollfd fds[2] = {{outEnds.read, POLLIN, 0}, {errEnds.read, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  std::size_t* fillers[2] = {&outEnds.filler, &errEnds.filler};
  int open = (outEnds.read >= 0) + (errEnds.read >= 0);
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll: " << strerror(errno);
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      const std::size_t size = static_cast<std::size_t>(got);
      const std::size_t dropped = std::min(size, *fillers[i]);
      if (std::string_view(buffer, dropped) != std::string(dropped, '#')) {
        ADD_FAILURE() << "the bytes put in front of the child's changed";
      }
      *fillers[i] -= dropped;
      sinks[i]->append(buffer + dropped, size - dropped);
    }
  }
}

// Sets the soft limit of `resource` in the child, or ends the child with
// status 125 when the hard limit does not allow it.
void setLimit(int resource, std::uint64_t bytes) {
  if (bytes == 0) return;
  rlimit limit;
  if (getrlimit(resource, &limit) != 0) _exit(125);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(resource, &limit) != 0) _exit(125);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace

const char* AddressSpaceLimitSkipReason() {
#ifdef KAVROLIN_UNDER_RUNNER
  // The limit would measure the emulator and its copy of the program's
  // memory, not what the program itself asks of the system.
  return "the program runs under its runner (" KAVROLIN_UNDER_RUNNER
         "), whose own memory a limit on the address space would measure";
#else
  if (kAddressSanitizer) {
    return "the sanitizer build reserves more address space than any limit";
  }
#if defined(__linux__)
  return nullptr;
#else
  return "only Linux enforces a limit on the address space";
#endif
#endif
}

Run RunOf(std::vector<std::string> args, std::string dir) {
  Run run;
  run.args = std::move(args);
  run.dir = std::move(dir);
  return run;
}

std::string GeneratedBanner(std::size_t size) {
  static const char* const kPieces[] = {
      "  ",           "    ",     "\xe2\x96\x88\xe2\x96\x88",
      "\xe2\x96\x88", "/\\_",     "|__|",
      "kavrolin",     "\xc3\xa9", "\xf0\x9f\x8c\x88",
      "\n",
  };
  std::string banner;
  banner.reserve(size + 16);
  std::uint32_t state = 12345;
  while (banner.size() < size) {
    state = state * 1103515245u + 12345u;
    banner += kPieces[(state >> 16) % (sizeof kPieces / sizeof kPieces[0])];
  }
  banner.resize(size);
  return banner;
}

ExactBanner QuarterWayBanner(unsigned log2Characters) {
  const std::uint64_t characters = std::uint64_t{1} << log2Characters;
  const std::string character = "\xf0\x9f\x98\x80";
  ExactBanner banner;
  banner.text.reserve(4 * characters + 1);
  for (std::uint64_t k = 0; k < characters; ++k) banner.text += character;
  banner.text += "!";
  // Each character comes out in at most 25 bytes.
  banner.output.reserve(25 * (characters + 1));
  for (std::uint64_t k = 0; k <= characters; ++k) {
    // 255 (1 - k / 2^(log2Characters + 1)) + 0.5, in integers.
    const std::uint64_t green =
        (255 * (2 * characters - k) + characters) >> (log2Characters + 1);
    banner.output += "\x1b[38;2;0;";
    banner.output += std::to_string(green);
    banner.output += ";255m";
    banner.output += k < characters ? character : "!";
    banner.output += "\x1b[0m";
  }
  return banner;
}

int OpenRawPty(std::string& slavePath) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << strerror(errno);
    if (master >= 0) close(master);
    return -1;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  const char* name = ptsname(master);
  if (name == nullptr) {
    ADD_FAILURE() << "ptsname: " << strerror(errno);
    close(master);
    return -1;
  }
  slavePath = name;
  // The settings belong to the terminal, so they stay after this descriptor
  // of the slave side is closed.
  const int slave = open(name, O_RDWR | O_NOCTTY);
  termios settings;
  if (slave < 0 || tcgetattr(slave, &settings) != 0) {
    ADD_FAILURE() << "open " << slavePath << ": " << strerror(errno);
    if (slave >= 0) close(slave);
    close(master);
    return -1;
  }
  cfmakeraw(&settings);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(slave, TCSANOW, &settings) != 0) {
    ADD_FAILURE() << "tcsetattr: " << strerror(errno);
  }
  close(slave);
  return master;
}

Outcome RunKavrolin(const Run& run) {
  Outcome outcome;
  StreamEnds outEnds = openStream(run.out);
  StreamEnds errEnds = openStream(run.err);

  std::vector<std::string> argvStrings;
  argvStrings.push_back(run.binary != nullptr ? run.binary : KAVROLIN_BINARY);
  argvStrings.insert(argvStrings.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  argv.reserve(argvStrings.size() + 1);
  for (std::string& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = run.env;
  std::vector<char*> envp;
  envp.reserve(envStrings.size() + 1);
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return outcome;
  }
  if (pid == 0) {
    if (run.newSession && setsid() < 0) _exit(125);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    if (!run.dir.empty() && chdir(run.dir.c_str()) != 0) _exit(126);
    setUpChildStream(1, run.out, outEnds.child);
    setUpChildStream(2, run.err, errEnds.child);
    for (int fd :
         {outEnds.read, outEnds.child, errEnds.read, errEnds.child, devNull}) {
      if (fd > 2) close(fd);
    }
    signal(SIGPIPE, run.ignoreSigpipe ? SIG_IGN : SIG_DFL);
    if (run.newSession) signal(SIGHUP, SIG_DFL);
    setLimit(RLIMIT_STACK, run.stackLimit);
    setLimit(RLIMIT_AS, run.addressSpaceLimit);
    if (run.timeoutSeconds > 0) alarm(run.timeoutSeconds);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (outEnds.child >= 0) close(outEnds.child);
  if (errEnds.child >= 0) close(errEnds.child);
  if (run.readDelayMilliseconds > 0) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(run.readDelayMilliseconds));
  }
  readAll(outEnds, errEnds, outcome.out, outcome.err);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

}  // namespace e2e
