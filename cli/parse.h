#ifndef KAVROLIN_CLI_PARSE_H_
#define KAVROLIN_CLI_PARSE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "internal/sys/error.h"

namespace cli {

// Converts a boolean value text, matched exactly: "1", "t", "T", "true",
// "TRUE" and "True" give true; "0", "f", "F", "false", "FALSE" and "False"
// give false. Any other text gives false and an error such as
// `boolean conversion of "yes": invalid syntax`, the text in QuoteText form.
sys::Result<bool> ParseBool(std::string_view text);

// Returns the position in `args` of the first command word, or nothing when
// there is none. Scanning from the left, "--" ends the scan; a flag word
// without "=" ("--name" or a two-byte "-x") that names no flag of `flags`
// with a bare value is taken to own the next argument as its value, and
// both are skipped (so the scan ends when at most one argument follows);
// any other word that is not empty and does not begin with "-" is the
// command word; everything else is skipped alone. Reads `flags` as they are
// at the call; writes nothing.
std::optional<size_t> FirstCommandWord(const std::vector<std::string>& args,
                                       const FlagSet& flags);

// Parses `args` from left to right against `flags`: long flags ("--name",
// "--name=value"), flag groups of shorthands ("-th", "-t=0"), "--" ending the
// flags, and positional arguments anywhere. Each successful assignment sets
// the flag's value and changed marker, so the last one wins. The rest of a
// flag group from "test." on is dropped (test runners pass options such as
// -test.v). Returns the positional arguments in their order, or at the first
// bad argument an empty list and one of the messages "bad flag syntax: ...",
// "unknown flag: --...", "unknown shorthand flag: '.' in -..." or
// "invalid argument \"...\" for \"-x, --name\" flag: ...". Flags assigned
// before the error keep their new values. Writes nothing.
sys::Result<std::vector<std::string>> ParseArguments(
    FlagSet& flags, const std::vector<std::string>& args);

}  // namespace cli

#endif  // KAVROLIN_CLI_PARSE_H_
