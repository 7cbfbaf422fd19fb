#ifndef KAVROLIN_CLI_HELP_H_
#define KAVROLIN_CLI_HELP_H_

#include <string>

#include "cli/command.h"

namespace cli {

// Returns one line for each flag of `flags` that is not hidden, in ascending
// byte order of the long names, each ending with a newline: two spaces,
// "-x, --name" (or six spaces and "--name" without a shorthand), padding to
// three spaces past the longest such column, the usage text, and
// " (default true)" when the recorded default is "true". A newline inside a
// usage text is followed by spaces up to the usage column. Writes nothing.
std::string FlagListing(const FlagSet& flags);

// Returns the usage text of `command`: "Usage:", the invocation line (the
// parent's name and a blank when there is a parent, the use word, and
// " [flags]" when some flag is visible, the use line is not told to leave
// it out and the use word holds no "[flags]"), an "Aliases:" section when
// the command has aliases, and a "Flags:" section with FlagListing when
// some flag is visible. Every line ends with a newline. Writes nothing.
std::string UsageText(const Command& command);

// Writes the help text of `command` to standard output in three writes: the
// long description (or, when that is empty, the short one) without its
// trailing white space, two newlines, and UsageText. With no description at
// all only the usage text is written. At the first failed write the rest is
// dropped and that write's message and a newline go to standard error; a
// failure to write that message is ignored.
void PrintHelp(const Command& command);

}  // namespace cli

#endif  // KAVROLIN_CLI_HELP_H_
