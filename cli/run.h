#ifndef KAVROLIN_CLI_RUN_H_
#define KAVROLIN_CLI_RUN_H_

#include <string>
#include <vector>

#include "cli/command.h"
#include "internal/sys/error.h"

namespace cli {

// Runs the command line `args` (the process's arguments after argument
// zero, as raw bytes) on `root`, which has no sub-commands, as one of four
// outcomes, and returns its result; each outcome writes its own output:
//
// - a completion request (the first command word, as FirstCommandWord finds
//   it before the help flag exists, is kCompleteWord or kCompleteNoDescWord)
//   is answered by AnswerCompletionRequest with the other arguments;
// - a command line that does not parse gets its error report (ReportError)
//   and fails with the parse error, even beside a help request;
// - a help request writes the help text (PrintHelp) and succeeds;
// - any other runs the action of `root` with the positional arguments and
//   succeeds.
//
// Enters the help flag into the flag table of `root`, and records there the
// flags given. Out of memory outside a completion request throws
// std::bad_alloc to the caller.
sys::Error RunCommandLine(Command& root, std::vector<std::string> args);

}  // namespace cli

#endif  // KAVROLIN_CLI_RUN_H_
