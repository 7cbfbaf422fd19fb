#ifndef KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_
#define KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_

#include <string>
#include <string_view>

// The program's fixed texts, byte for byte as a user sees them, shared by the
// tests and fuzz checks that compare whole outputs with them. The texts that
// hold others are joined from the same literals at compile time; at the end,
// a few functions put the part that a case gives (a flag name, a message)
// into its fixed frame.

#define KAVROLIN_EXPECTED_DESCRIPTION                                     \
  "A longer description that spans multiple lines and likely contains\n"  \
  "examples and usage of using your application. For example:\n"          \
  "\n"                                                                    \
  "kavrolin prints the file txt/banner.txt from the working directory,\n" \
  "giving every character its own colour on a gradient that runs from\n"  \
  "cyan through blue to purple."

#define KAVROLIN_EXPECTED_HELP_USAGE "help for kavrolin"
#define KAVROLIN_EXPECTED_TOGGLE_USAGE "Help message for toggle"

// clang-format off
#define KAVROLIN_EXPECTED_FLAG_LISTING                   \
  "  -h, --help     " KAVROLIN_EXPECTED_HELP_USAGE "\n"  \
  "  -t, --toggle   " KAVROLIN_EXPECTED_TOGGLE_USAGE "\n"

#define KAVROLIN_EXPECTED_USAGE \
  "Usage:\n"                    \
  "  kavrolin [flags]\n"        \
  "\n"                          \
  "Flags:\n" KAVROLIN_EXPECTED_FLAG_LISTING
// clang-format on

#define KAVROLIN_EXPECTED_ERROR_PREFIX "Error: "

#define KAVROLIN_EXPECTED_DEBUG_ERROR_PREFIX "[Debug] [Error] "
#define KAVROLIN_EXPECTED_UNSUPPORTED_FLAG \
  "Subcommand 'kavrolin' does not support flag '"
#define KAVROLIN_EXPECTED_CLOSING "Completion ended with directive: "
#define KAVROLIN_EXPECTED_CLOSING_ERROR KAVROLIN_EXPECTED_CLOSING "error\n"
#define KAVROLIN_EXPECTED_OUT_OF_MEMORY \
  KAVROLIN_EXPECTED_ERROR_PREFIX "out of memory\n"

// The four candidates of a completion answer, with their descriptions.
#define KAVROLIN_EXPECTED_HELP_CANDIDATE "--help\t" KAVROLIN_EXPECTED_HELP_USAGE
#define KAVROLIN_EXPECTED_HELP_SHORTHAND_CANDIDATE \
  "-h\t" KAVROLIN_EXPECTED_HELP_USAGE
#define KAVROLIN_EXPECTED_TOGGLE_CANDIDATE \
  "--toggle\t" KAVROLIN_EXPECTED_TOGGLE_USAGE
#define KAVROLIN_EXPECTED_TOGGLE_SHORTHAND_CANDIDATE \
  "-t\t" KAVROLIN_EXPECTED_TOGGLE_USAGE

#define KAVROLIN_EXPECTED_COMPLETE_USAGE   \
  "Usage:\n"                               \
  "  kavrolin __complete [command-line]\n" \
  "\n"                                     \
  "Aliases:\n"                             \
  "  __complete, __completeNoDesc\n"       \
  "\n"                                     \
  "Flags:\n"                               \
  "  -h, --help   help for __complete\n"

namespace expected {

// The long description of the root command, as the help text shows it.
inline constexpr char kDescription[] = KAVROLIN_EXPECTED_DESCRIPTION;

// The usage text of the root command, also the second half of every error
// report.
inline constexpr char kUsage[] = KAVROLIN_EXPECTED_USAGE;

// The flag lines of the root command's usage text, after "Flags:".
inline constexpr char kFlagListing[] = KAVROLIN_EXPECTED_FLAG_LISTING;

// The whole help text: the description, an empty line and the usage text.
inline constexpr char kHelp[] =
    KAVROLIN_EXPECTED_DESCRIPTION "\n\n" KAVROLIN_EXPECTED_USAGE;

// What every error report starts with, before its message.
inline constexpr char kErrorPrefix[] = KAVROLIN_EXPECTED_ERROR_PREFIX;

// The error report of a completion request without any word: the message,
// then the usage text of the hidden completion command.
inline constexpr char kHiddenCompleteReport[] = KAVROLIN_EXPECTED_ERROR_PREFIX
    "requires at least 1 arg(s), only received "
    "0\n" KAVROLIN_EXPECTED_COMPLETE_USAGE "\n";

// How the messages of the four kinds of bad command line start.
inline constexpr char kBadSyntaxMessage[] = "bad flag syntax: ";
inline constexpr char kUnknownFlagMessage[] = "unknown flag: --";
inline constexpr char kUnknownShorthandMessage[] = "unknown shorthand flag: ";
inline constexpr char kInvalidArgumentMessage[] = "invalid argument ";

// Every candidate line a completion request can answer with, in the order
// of the answer; a request for no descriptions gives each up to its tab.
inline constexpr const char* kFlagCandidates[] = {
    KAVROLIN_EXPECTED_HELP_CANDIDATE,
    KAVROLIN_EXPECTED_HELP_SHORTHAND_CANDIDATE,
    KAVROLIN_EXPECTED_TOGGLE_CANDIDATE,
    KAVROLIN_EXPECTED_TOGGLE_SHORTHAND_CANDIDATE,
};

// The candidates as lines of an answer on standard output: each alone, the
// two of the help flag (all that is left once the toggle is given), and all
// four, with their descriptions and, for a request for none, without.
inline constexpr char kHelpCandidateLine[] =
    KAVROLIN_EXPECTED_HELP_CANDIDATE "\n";
inline constexpr char kHelpShorthandCandidateLine[] =
    KAVROLIN_EXPECTED_HELP_SHORTHAND_CANDIDATE "\n";
inline constexpr char kToggleCandidateLine[] =
    KAVROLIN_EXPECTED_TOGGLE_CANDIDATE "\n";
inline constexpr char kHelpCandidateLines[] = KAVROLIN_EXPECTED_HELP_CANDIDATE
    "\n" KAVROLIN_EXPECTED_HELP_SHORTHAND_CANDIDATE "\n";
inline constexpr char kAllCandidateLines[] = KAVROLIN_EXPECTED_HELP_CANDIDATE
    "\n" KAVROLIN_EXPECTED_HELP_SHORTHAND_CANDIDATE
    "\n" KAVROLIN_EXPECTED_TOGGLE_CANDIDATE
    "\n" KAVROLIN_EXPECTED_TOGGLE_SHORTHAND_CANDIDATE "\n";
inline constexpr char kAllCandidateLinesNoDesc[] = "--help\n-h\n--toggle\n-t\n";

// The closing lines of completion answers with the directives 0, 4 and 1
// (the last after running out of memory).
inline constexpr char kClosingDefault[] = KAVROLIN_EXPECTED_CLOSING "default\n";
inline constexpr char kClosingNoFileComp[] =
    KAVROLIN_EXPECTED_CLOSING "nofilecomp\n";
inline constexpr char kClosingError[] = KAVROLIN_EXPECTED_CLOSING_ERROR;

// How an error line of a completion request starts, on standard error and
// in the debug file, and how its messages for a bad command line before the
// current word and for an unknown flag in the current word start.
inline constexpr char kDebugErrorPrefix[] =
    KAVROLIN_EXPECTED_DEBUG_ERROR_PREFIX;
inline constexpr char kCompletionParseMessage[] =
    "Error while parsing flags from args [";
inline constexpr char kUnsupportedFlagMessage[] =
    KAVROLIN_EXPECTED_UNSUPPORTED_FLAG;

// The error line of a completion request whose current word is "--zz=".
inline constexpr char kUnsupportedFlagZzLine[] =
    KAVROLIN_EXPECTED_DEBUG_ERROR_PREFIX KAVROLIN_EXPECTED_UNSUPPORTED_FLAG
    "zz'\n";

// The one line of a run that runs out of memory, and the two of a
// completion request that does.
inline constexpr char kOutOfMemoryReport[] = KAVROLIN_EXPECTED_OUT_OF_MEMORY;
inline constexpr char kOutOfMemoryClosing[] =
    KAVROLIN_EXPECTED_OUT_OF_MEMORY KAVROLIN_EXPECTED_CLOSING_ERROR;

// The line that a colour word whose digits cannot be read writes to
// standard output.
inline constexpr char kBadColorWordLine[] = "cant decode hex\n";

// The banner "ab" as the gradient prints it.
inline constexpr char kBannerAb[] =
    "\x1b[38;2;0;255;255ma\x1b[0m\x1b[38;2;128;0;128mb\x1b[0m";

// The banner "a\xff" "b" as the gradient prints it: the bad byte is one
// character, U+FFFD.
inline constexpr char kBannerBadByte[] =
    "\x1b[38;2;0;255;255ma\x1b[0m"
    "\x1b[38;2;0;0;255m\xef\xbf\xbd\x1b[0m"
    "\x1b[38;2;128;0;128mb\x1b[0m";

// The banner "ab c\n" as the gradient prints it. The space does not count
// towards the step, a third here, so the line feed falls past the end.
inline constexpr char kBannerAbSpaceC[] =
    "\x1b[38;2;0;255;255ma\x1b[0m"
    "\x1b[38;2;0;85;255mb\x1b[0m"
    "\x1b[38;2;43;0;213m \x1b[0m"
    "\x1b[38;2;128;0;128mc\x1b[0m"
    "\x1b[38;2;128;0;128m\n\x1b[0m";

// Returns the error report of a bad command line with `message`: "Error: ",
// the message, a line feed, the usage text and an empty line.
inline std::string ErrorReport(std::string_view message) {
  return std::string(kErrorPrefix) + std::string(message) + "\n" + kUsage +
         "\n";
}

// Returns the message of a completion request whose current word names the
// flag `name`, which the root command does not have.
inline std::string UnsupportedFlagMessage(std::string_view name) {
  return std::string(kUnsupportedFlagMessage) + std::string(name) + "'";
}

// Returns the error line of a completion request with `message`, as standard
// error and the debug file get it.
inline std::string DebugErrorLine(std::string_view message) {
  return std::string(kDebugErrorPrefix) + std::string(message) + "\n";
}

// Returns the message of a completion request whose preceding words,
// `words` joined by spaces, failed to parse with the parser's `message`.
inline std::string CompletionParseMessage(std::string_view words,
                                          std::string_view message) {
  return std::string(kCompletionParseMessage) + std::string(words) +
         "]: " + std::string(message);
}

}  // namespace expected

#undef KAVROLIN_EXPECTED_DESCRIPTION
#undef KAVROLIN_EXPECTED_FLAG_LISTING
#undef KAVROLIN_EXPECTED_USAGE
#undef KAVROLIN_EXPECTED_DEBUG_ERROR_PREFIX
#undef KAVROLIN_EXPECTED_UNSUPPORTED_FLAG
#undef KAVROLIN_EXPECTED_CLOSING
#undef KAVROLIN_EXPECTED_CLOSING_ERROR
#undef KAVROLIN_EXPECTED_OUT_OF_MEMORY
#undef KAVROLIN_EXPECTED_HELP_CANDIDATE
#undef KAVROLIN_EXPECTED_HELP_SHORTHAND_CANDIDATE
#undef KAVROLIN_EXPECTED_TOGGLE_CANDIDATE
#undef KAVROLIN_EXPECTED_TOGGLE_SHORTHAND_CANDIDATE
#undef KAVROLIN_EXPECTED_COMPLETE_USAGE
#undef KAVROLIN_EXPECTED_HELP_USAGE
#undef KAVROLIN_EXPECTED_TOGGLE_USAGE
#undef KAVROLIN_EXPECTED_ERROR_PREFIX

#endif  // KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_
