#ifndef KAVROLIN_CLI_RUN_H_
#define KAVROLIN_CLI_RUN_H_

#include <string>
#include <vector>

#include "cli/command.h"
#include "internal/sys/error.h"

namespace cli {

// Writes "Error: out of memory" and a line feed to standard error, for the
// places that catch std::bad_alloc. Allocates nothing; a failed write is
// dropped.
void ReportOutOfMemory();

// Runs the command line `args` (the process's arguments after argument
// zero, as raw bytes) on `root`, which has no sub-commands, and writes all
// of the run's output, so that the caller only tests the result:
//
// - a completion request (the first command word, as FirstCommandWord finds
//   it before the help flag exists, is kCompleteWord or kCompleteNoDescWord)
//   is answered by AnswerCompletionRequest with the other arguments, and
//   its result is returned;
// - a command line that does not parse gets its error report (ReportError)
//   on standard error and fails with the parse error, even beside a help
//   request;
// - a help request writes the help text (PrintHelp) and succeeds, even when
//   writing it failed;
// - any other runs the action of `root` with the positional arguments and
//   succeeds.
//
// Enters the help flag into the flag table of `root`, and records there the
// flags given. Out of memory during a completion request writes "Error: out
// of memory", a newline and, when there is memory for it, the closing line
// with the error directive to standard error, and fails. Out of memory
// elsewhere, in the action too, throws std::bad_alloc to the caller. Either
// way, apart from what the action writes, nothing of the run's output has
// been written yet unless a write failed first: once a report, a help text
// or an answer is out, nothing more is allocated.
sys::Error RunCommandLine(Command& root, std::vector<std::string> args);

}  // namespace cli

#endif  // KAVROLIN_CLI_RUN_H_
