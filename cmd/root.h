#ifndef KAVROLIN_CMD_ROOT_H_
#define KAVROLIN_CMD_ROOT_H_

#include "cli/command.h"

namespace cmd {

// The program's only command. It holds its settings and its `toggle` flag
// before main runs, and lives until the process ends.
extern cli::Command rootCmd;

// Runs the command line of the process on `rootCmd` with the arguments
// `argv[1..argc)`. When the command line fails (its report already written),
// ends the process with exit status 1; otherwise returns.
void Execute(int argc, char** argv);

}  // namespace cmd

#endif  // KAVROLIN_CMD_ROOT_H_
