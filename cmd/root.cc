#include "cmd/root.h"

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cli/report.h"
#include "cli/run.h"
#include "osint/osint.h"

namespace cmd {

namespace {

// The action ignores the command and its positional arguments.
void runBanner(cli::Command&, const std::vector<std::string>&) {
  osint::Banner();
}

cli::Command rootSettings() {
  cli::Command command;
  command.use = "kavrolin";
  command.shortDescription = "A brief description of your application";
  command.longDescription =
      "A longer description that spans multiple lines and likely contains\n"
      "examples and usage of using your application. For example:\n"
      "\n"
      "kavrolin prints the file txt/banner.txt from the working directory,\n"
      "giving every character its own colour on a gradient that runs from\n"
      "cyan through blue to purple.";
  command.action = runBanner;
  return command;
}

// Memory set aside at start-up for the exception that reports running out
// of memory. The C++ runtime takes that exception from malloc, or else from
// an emergency pool that it makes at load time; when memory was short
// from the start there is no pool, and a throw that finds no memory either
// ends the process through std::terminate. Freed by the new-handler just
// before the throw, it leaves room for the exception (under 200 bytes) and
// for the catch that reports it. It is larger than the blocks that glibc
// keeps apart for requests of their own size (up to 1,032 bytes), so that
// the exception can be cut from it, and no larger, since every page that
// the heap of a banner run spans costs that run a page fault. It comes from
// malloc, not from operator new, whose nothrow form may throw inside and
// catch: without a pool that throw alone would end the process.
constexpr std::size_t kExceptionReserve = 1088;
void* exceptionReserve = nullptr;

// The new-handler: operator new calls it when an allocation fails.
void releaseReserveAndThrow() {
  std::free(exceptionReserve);
  exceptionReserve = nullptr;
  // Later failures throw at once; nothing is left to release.
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

#if defined(__ELF__)
// Where the toolchain orders constructors (ELF), the reserve is set aside
// before the C++ runtime's own constructors run, ahead of its emergency pool
// of about 71 KiB: in the first page of the heap, which the allocator's own
// records take a fault for anyway, rather than in the page after the pool,
// which a run that allocates nothing more would touch for the reserve alone
// and one that does touches only further on. Priorities up to 100 belong to
// the implementation, so 101 is the first.
[[gnu::constructor(101)]] void setExceptionReserveAside() {
  exceptionReserve = std::malloc(kExceptionReserve);
}
#endif

// Sets the reserve aside, unless that was done at start-up, and installs the
// new-handler that releases it; returns false, with nothing installed, when
// not even the reserve fits.
bool protectAgainstOutOfMemory() {
  if (exceptionReserve == nullptr) {
    exceptionReserve = std::malloc(kExceptionReserve);
  }
  if (exceptionReserve == nullptr) return false;
  std::set_new_handler(releaseReserveAndThrow);
  return true;
}

// The set-up step that enters the toggle flag. Its value is kept in the
// flag record and read by nothing, so the flag changes no output.
void registerToggle(cli::Command& command) {
  command.flags.AddBool("toggle", 't', false, "Help message for toggle");
}

}  // namespace

cli::Command& rootCmd() {
  // Made on first use, inside Execute's protection, rather than by a static
  // initializer, where running out of memory could only end the process
  // through std::terminate.
  static cli::Command command = [] {
    cli::Command root = rootSettings();
    registerToggle(root);
    return root;
  }();
  return command;
}

void Execute(int argc, char** argv) {
  const bool protectedRun = protectAgainstOutOfMemory();
  // Without any argument the command line can only ask for the banner, so
  // it is printed without making the command: a banner at every shell start
  // pays for no parsing.
  if (argc <= 1) {
    // Out of memory before the banner is read is one more failure of the
    // banner path, which prints nothing then and keeps exit status 0.
    if (protectedRun) osint::Banner();
    return;
  }
  if (!protectedRun) {
    // Not even this much memory: nothing of the run could be made.
    cli::ReportOutOfMemory();
    std::exit(1);
  }
  try {
    cli::Command& root = rootCmd();
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc - 1));
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // The command-line layer has written every message already.
    if (!cli::RunCommandLine(root, std::move(args)).ok()) std::exit(1);
  } catch (const std::exception&) {
    // Out of memory while making the command, taking or parsing the command
    // line (the banner and completion requests handle their own) ends the
    // run like any other error on it, but with one line, since the usage
    // text would need memory too. The standard library throws nothing here
    // but std::bad_alloc and, for a size beyond what a container can hold,
    // std::length_error and its kin, which are the same shortage; catching
    // them all keeps every one of them from std::terminate.
    cli::ReportOutOfMemory();
    std::exit(1);
  }
}

}  // namespace cmd
