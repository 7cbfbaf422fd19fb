#ifndef KAVROLIN_CLI_RUN_H_
#define KAVROLIN_CLI_RUN_H_

#include <string>
#include <vector>

#include "cli/command.h"
#include "internal/sys/error.h"

namespace cli {

// Writes "Error: out of memory" and a line feed to standard error, for the
// places that catch std::bad_alloc. Allocates nothing unless the write fails,
// and then drops the failure, even when its message finds no memory.
void ReportOutOfMemory();

// Runs the command line `args` (the process's arguments after argument
// zero, as raw bytes) on `root`, which has no sub-commands. When the first
// command word (FirstCommandWord, before the help flag exists) is
// "__complete" or "__completeNoDesc", hands the other arguments to
// AnswerCompletionRequest and returns its result. Otherwise enters the help
// flag, parses `args` and then: on a parse error writes the error report
// (ReportError) and returns the error; when help is set writes the help text
// (PrintHelp) and succeeds, even if writing it failed; else runs the
// command's action with the positional arguments and succeeds. All output
// is written here; the caller only tests for failure. Out of memory during
// a completion request writes "Error: out of memory" and, if it can, the
// closing line with the error directive to standard error and fails; out of
// memory elsewhere throws std::bad_alloc to the caller.
sys::Error RunCommandLine(Command& root, std::vector<std::string> args);

}  // namespace cli

#endif  // KAVROLIN_CLI_RUN_H_
