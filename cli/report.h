#ifndef KAVROLIN_CLI_REPORT_H_
#define KAVROLIN_CLI_REPORT_H_

#include <string_view>

#include "cli/command.h"

namespace cli {

// Writes the error report for `message` to standard error in one write:
// "Error: ", the message unchanged, a newline, UsageText of `command` and
// one more newline, so that the report ends with an empty line. A failed
// write is ignored.
void ReportError(std::string_view message, const Command& command);

// Writes "Error: out of memory" and a newline to standard error, for the
// places that catch running out of memory. Allocates nothing; a failed
// write is dropped.
void ReportOutOfMemory();

}  // namespace cli

#endif  // KAVROLIN_CLI_REPORT_H_
