#ifndef KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_
#define KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_

// The program's fixed texts, byte for byte as a user sees them, shared by the
// tests and fuzz checks that compare whole outputs with them.

namespace expected {

// The long description of the root command, as the help text shows it.
inline constexpr char kDescription[] =
    "A longer description that spans multiple lines and likely contains\n"
    "examples and usage of using your application. For example:\n"
    "\n"
    "kavrolin prints the file txt/banner.txt from the working directory,\n"
    "giving every character its own colour on a gradient that runs from\n"
    "cyan through blue to purple.";

// The usage text of the root command, also the second half of every error
// report.
inline constexpr char kUsage[] =
    "Usage:\n"
    "  kavrolin [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help     help for kavrolin\n"
    "  -t, --toggle   Help message for toggle\n";

// The whole help text: the description, an empty line and the usage text.
inline constexpr char kHelp[] =
    "A longer description that spans multiple lines and likely contains\n"
    "examples and usage of using your application. For example:\n"
    "\n"
    "kavrolin prints the file txt/banner.txt from the working directory,\n"
    "giving every character its own colour on a gradient that runs from\n"
    "cyan through blue to purple.\n"
    "\n"
    "Usage:\n"
    "  kavrolin [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help     help for kavrolin\n"
    "  -t, --toggle   Help message for toggle\n";

// The error report of a completion request without any word.
inline constexpr char kHiddenCompleteReport[] =
    "Error: requires at least 1 arg(s), only received 0\n"
    "Usage:\n"
    "  kavrolin __complete [command-line]\n"
    "\n"
    "Aliases:\n"
    "  __complete, __completeNoDesc\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for __complete\n"
    "\n";

// The banner "ab" as the gradient prints it.
inline constexpr char kBannerAb[] =
    "\x1b[38;2;0;255;255ma\x1b[0m\x1b[38;2;128;0;128mb\x1b[0m";

}  // namespace expected

#endif  // KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_
