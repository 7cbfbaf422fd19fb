#ifndef KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_
#define KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_

// The program's fixed texts, byte for byte as a user sees them, shared by the
// tests and fuzz checks that compare whole outputs with them. The texts that
// hold others are joined from the same literals at compile time.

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
#define KAVROLIN_EXPECTED_USAGE                          \
  "Usage:\n"                                             \
  "  kavrolin [flags]\n"                                 \
  "\n"                                                   \
  "Flags:\n"                                             \
  "  -h, --help     " KAVROLIN_EXPECTED_HELP_USAGE "\n"  \
  "  -t, --toggle   " KAVROLIN_EXPECTED_TOGGLE_USAGE "\n"
// clang-format on

#define KAVROLIN_EXPECTED_ERROR_PREFIX "Error: "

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

// The whole help text: the description, an empty line and the usage text.
inline constexpr char kHelp[] =
    KAVROLIN_EXPECTED_DESCRIPTION "\n\n" KAVROLIN_EXPECTED_USAGE;

// The usage text of the hidden completion command.
inline constexpr char kHiddenCompleteUsage[] = KAVROLIN_EXPECTED_COMPLETE_USAGE;

// What every error report starts with, before its message.
inline constexpr char kErrorPrefix[] = KAVROLIN_EXPECTED_ERROR_PREFIX;

// The error report of a completion request without any word.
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
    "--help\t" KAVROLIN_EXPECTED_HELP_USAGE,
    "-h\t" KAVROLIN_EXPECTED_HELP_USAGE,
    "--toggle\t" KAVROLIN_EXPECTED_TOGGLE_USAGE,
    "-t\t" KAVROLIN_EXPECTED_TOGGLE_USAGE,
};

// The closing lines of completion answers with the directives 0 and 4.
inline constexpr char kClosingDefault[] =
    "Completion ended with directive: default\n";
inline constexpr char kClosingNoFileComp[] =
    "Completion ended with directive: nofilecomp\n";

// How an error line of a completion request starts, on standard error and
// in the debug file, and how its messages for a bad command line before the
// current word and for an unknown flag in the current word start.
inline constexpr char kDebugErrorPrefix[] = "[Debug] [Error] ";
inline constexpr char kCompletionParseMessage[] =
    "Error while parsing flags from args [";
inline constexpr char kUnsupportedFlagMessage[] =
    "Subcommand 'kavrolin' does not support flag '";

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

}  // namespace expected

#undef KAVROLIN_EXPECTED_DESCRIPTION
#undef KAVROLIN_EXPECTED_USAGE
#undef KAVROLIN_EXPECTED_COMPLETE_USAGE
#undef KAVROLIN_EXPECTED_HELP_USAGE
#undef KAVROLIN_EXPECTED_TOGGLE_USAGE
#undef KAVROLIN_EXPECTED_ERROR_PREFIX

#endif  // KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_
