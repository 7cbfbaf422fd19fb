#ifndef KAVROLIN_CMD_ROOT_H_
#define KAVROLIN_CMD_ROOT_H_

#include "cli/command.h"

namespace cmd {

// Returns the program's only command, with its settings and its `toggle`
// flag. It is made by the first call, which allocates and may throw
// std::bad_alloc (a later call tries again), and lives until the process
// ends. Writes nothing.
cli::Command& rootCmd();

// Runs the command line of the process on rootCmd() with the arguments
// `argv[1..argc)`; without any (argc <= 1) prints the banner without making
// rootCmd(). Memory for reporting a shortage is set aside first. Out of
// memory anywhere in the run, the making of rootCmd() included, that the
// banner and completion requests do not handle themselves (any exception of
// the standard library, which here means a size that memory or a container
// cannot hold) writes "Error: out of memory" and a newline to standard error
// and ends the process with exit status 1; a run without arguments prints
// nothing then and returns. When the command line fails (its report already
// written), ends the process with exit status 1; otherwise returns.
void Execute(int argc, char** argv);

}  // namespace cmd

#endif  // KAVROLIN_CMD_ROOT_H_
