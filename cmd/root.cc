#include "cmd/root.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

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
  try {
    cli::Command& root = rootCmd();
    std::vector<std::string> args;
    args.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // The command-line layer has written every message already.
    if (!cli::RunCommandLine(root, std::move(args)).ok()) std::exit(1);
  } catch (const std::bad_alloc&) {
    // Out of memory while making the command, taking or parsing the command
    // line (the banner and completion requests handle their own) ends the
    // run like any other error on it, but with one line, since the usage
    // text would need memory too.
    cli::ReportOutOfMemory();
    std::exit(1);
  }
}

}  // namespace cmd
