#include "tests/e2e/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "gtest/gtest.h"

namespace e2e {

namespace {

// Sets up descriptor `target` of the child according to `sink`; `pipeWrite`
// is the write end of the capture or broken pipe.
void setUpChildStream(int target, Sink sink, int pipeWrite) {
  switch (sink) {
    case Sink::kCapture:
    case Sink::kBrokenPipe:
      dup2(pipeWrite, target);
      break;
    case Sink::kDevFull: {
      int fd = open("/dev/full", O_WRONLY);
      dup2(fd, target);
      if (fd != target) close(fd);
      break;
    }
    case Sink::kClosed:
      close(target);
      break;
  }
}

void readAll(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = (outFd >= 0) + (errFd >= 0);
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
      sinks[i]->append(buffer, static_cast<size_t>(got));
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
  if (kAddressSanitizer) {
    return "the sanitizer build reserves more address space than any limit";
  }
#if defined(__linux__)
  return nullptr;
#else
  return "only Linux enforces a limit on the address space";
#endif
}

Run RunOf(std::vector<std::string> args, std::string dir) {
  Run run;
  run.args = std::move(args);
  run.dir = std::move(dir);
  return run;
}

Outcome RunKavrolin(const Run& run) {
  Outcome outcome;
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (run.out == Sink::kCapture || run.out == Sink::kBrokenPipe) {
    if (pipe(outPipe) != 0) ADD_FAILURE() << "pipe failed";
  }
  if (run.err == Sink::kCapture || run.err == Sink::kBrokenPipe) {
    if (pipe(errPipe) != 0) ADD_FAILURE() << "pipe failed";
  }
  // A broken pipe loses its reader before the child exists, so the child's
  // first write fails deterministically.
  if (run.out == Sink::kBrokenPipe) {
    close(outPipe[0]);
    outPipe[0] = -1;
  }
  if (run.err == Sink::kBrokenPipe) {
    close(errPipe[0]);
    errPipe[0] = -1;
  }

  std::vector<std::string> argvStrings;
  argvStrings.push_back(KAVROLIN_BINARY);
  argvStrings.insert(argvStrings.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = run.env;
  std::vector<char*> envp;
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return outcome;
  }
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    if (!run.dir.empty() && chdir(run.dir.c_str()) != 0) _exit(126);
    setUpChildStream(1, run.out, outPipe[1]);
    setUpChildStream(2, run.err, errPipe[1]);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], devNull}) {
      if (fd > 2) close(fd);
    }
    signal(SIGPIPE, run.ignoreSigpipe ? SIG_IGN : SIG_DFL);
    setLimit(RLIMIT_STACK, run.stackLimit);
    setLimit(RLIMIT_AS, run.addressSpaceLimit);
    if (run.timeoutSeconds > 0) alarm(run.timeoutSeconds);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (outPipe[1] >= 0) close(outPipe[1]);
  if (errPipe[1] >= 0) close(errPipe[1]);
  readAll(outPipe[0], errPipe[0], outcome.out, outcome.err);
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
