#ifndef KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_
#define KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_

#include <cstddef>
#include <string>
#include <string_view>

// The program's fixed texts, byte for byte as a user sees them, shared by the
// tests and fuzz checks that compare whole outputs with them. The texts that
// hold others are joined from the same constants at compile time (Join),
// each an array of chars with a NUL after them, as a string literal is; at
// the end, a few functions put the part that a case gives (a flag name, a
// message) into its fixed frame.

namespace expected {

namespace internal {

// The bytes of some texts joined, and a NUL after them.
template <std::size_t kSize>
struct Joined {
  char chars[kSize];
};

// Returns the texts `parts` (arrays of chars that end with a NUL, as string
// literals do) joined, with the one NUL of the last.
template <std::size_t... kSizes>
constexpr Joined<(kSizes + ...) - sizeof...(kSizes) + 1> Join(
    const char (&... parts)[kSizes]) {
  Joined<(kSizes + ...) - sizeof...(kSizes) + 1> joined{};
  std::size_t at = 0;
  auto append = [&](const char* part, std::size_t size) {
    for (std::size_t k = 0; k + 1 < size; ++k) joined.chars[at++] = part[k];
  };
  (append(parts, kSizes), ...);
  joined.chars[at] = '\0';
  return joined;
}

}  // namespace internal

// The long description of the root command, as the help text shows it.
inline constexpr char kDescription[] =
    "A longer description that spans multiple lines and likely contains\n"
    "examples and usage of using your application. For example:\n"
    "\n"
    "kavrolin prints the file txt/banner.txt from the working directory,\n"
    "giving every character its own colour on a gradient that runs from\n"
    "cyan through blue to purple.";

// The usage texts of the two flags.
inline constexpr char kHelpFlagUsage[] = "help for kavrolin";
inline constexpr char kToggleFlagUsage[] = "Help message for toggle";

// The flag lines of the root command's usage text, after "Flags:".
inline constexpr auto kFlagListingJoined =
    internal::Join("  -h, --help     ", kHelpFlagUsage, "\n  -t, --toggle   ",
                   kToggleFlagUsage, "\n");
inline constexpr const auto& kFlagListing = kFlagListingJoined.chars;

// The usage text of the root command, also the second half of every error
// report.
inline constexpr auto kUsageJoined =
    internal::Join("Usage:\n  kavrolin [flags]\n\nFlags:\n", kFlagListing);
inline constexpr const auto& kUsage = kUsageJoined.chars;

// The whole help text: the description, an empty line and the usage text.
inline constexpr auto kHelpJoined =
    internal::Join(kDescription, "\n\n", kUsage);
inline constexpr const auto& kHelp = kHelpJoined.chars;

// What every error report starts with, before its message.
inline constexpr char kErrorPrefix[] = "Error: ";

// The usage text of the hidden completion command.
inline constexpr char kCompleteUsage[] =
    "Usage:\n"
    "  kavrolin __complete [command-line]\n"
    "\n"
    "Aliases:\n"
    "  __complete, __completeNoDesc\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for __complete\n";

// The error report of a completion request without any word: the message,
// then the usage text of the hidden completion command.
inline constexpr auto kHiddenCompleteReportJoined = internal::Join(
    kErrorPrefix, "requires at least 1 arg(s), only received 0\n",
    kCompleteUsage, "\n");
inline constexpr const auto& kHiddenCompleteReport =
    kHiddenCompleteReportJoined.chars;

// How the messages of the four kinds of bad command line start.
inline constexpr char kBadSyntaxMessage[] = "bad flag syntax: ";
inline constexpr char kUnknownFlagMessage[] = "unknown flag: --";
inline constexpr char kUnknownShorthandMessage[] = "unknown shorthand flag: ";
inline constexpr char kInvalidArgumentMessage[] = "invalid argument ";

// The four candidates of a completion answer, with their descriptions.
inline constexpr auto kHelpCandidateJoined =
    internal::Join("--help\t", kHelpFlagUsage);
inline constexpr auto kHelpShorthandCandidateJoined =
    internal::Join("-h\t", kHelpFlagUsage);
inline constexpr auto kToggleCandidateJoined =
    internal::Join("--toggle\t", kToggleFlagUsage);
inline constexpr auto kToggleShorthandCandidateJoined =
    internal::Join("-t\t", kToggleFlagUsage);
inline constexpr const auto& kHelpCandidate = kHelpCandidateJoined.chars;
inline constexpr const auto& kHelpShorthandCandidate =
    kHelpShorthandCandidateJoined.chars;
inline constexpr const auto& kToggleCandidate = kToggleCandidateJoined.chars;
inline constexpr const auto& kToggleShorthandCandidate =
    kToggleShorthandCandidateJoined.chars;

// Every candidate line a completion request can answer with, in the order
// of the answer; a request for no descriptions gives each up to its tab.
inline constexpr const char* kFlagCandidates[] = {
    kHelpCandidate,
    kHelpShorthandCandidate,
    kToggleCandidate,
    kToggleShorthandCandidate,
};

// The candidates as lines of an answer on standard output: each alone, the
// two of the help flag (all that is left once the toggle is given), and all
// four, with their descriptions and, for a request for none, without.
inline constexpr auto kHelpCandidateLineJoined =
    internal::Join(kHelpCandidate, "\n");
inline constexpr auto kHelpShorthandCandidateLineJoined =
    internal::Join(kHelpShorthandCandidate, "\n");
inline constexpr auto kToggleCandidateLineJoined =
    internal::Join(kToggleCandidate, "\n");
inline constexpr auto kHelpCandidateLinesJoined =
    internal::Join(kHelpCandidate, "\n", kHelpShorthandCandidate, "\n");
inline constexpr auto kAllCandidateLinesJoined =
    internal::Join(kHelpCandidate, "\n", kHelpShorthandCandidate, "\n",
                   kToggleCandidate, "\n", kToggleShorthandCandidate, "\n");
inline constexpr const auto& kHelpCandidateLine =
    kHelpCandidateLineJoined.chars;
inline constexpr const auto& kHelpShorthandCandidateLine =
    kHelpShorthandCandidateLineJoined.chars;
inline constexpr const auto& kToggleCandidateLine =
    kToggleCandidateLineJoined.chars;
inline constexpr const auto& kHelpCandidateLines =
    kHelpCandidateLinesJoined.chars;
inline constexpr const auto& kAllCandidateLines =
    kAllCandidateLinesJoined.chars;
inline constexpr char kAllCandidateLinesNoDesc[] = "--help\n-h\n--toggle\n-t\n";

// The closing lines of completion answers with the directives 0, 4 and 1
// (the last after running out of memory), and how every one starts.
inline constexpr char kClosingPrefix[] = "Completion ended with directive: ";
inline constexpr auto kClosingDefaultJoined =
    internal::Join(kClosingPrefix, "default\n");
inline constexpr auto kClosingNoFileCompJoined =
    internal::Join(kClosingPrefix, "nofilecomp\n");
inline constexpr auto kClosingErrorJoined =
    internal::Join(kClosingPrefix, "error\n");
inline constexpr const auto& kClosingDefault = kClosingDefaultJoined.chars;
inline constexpr const auto& kClosingNoFileComp =
    kClosingNoFileCompJoined.chars;
inline constexpr const auto& kClosingError = kClosingErrorJoined.chars;

// How an error line of a completion request starts, on standard error and
// in the debug file, and how its messages for a bad command line before the
// current word and for an unknown flag in the current word start.
inline constexpr char kDebugErrorPrefix[] = "[Debug] [Error] ";
inline constexpr char kCompletionParseMessage[] =
    "Error while parsing flags from args [";
inline constexpr char kUnsupportedFlagMessage[] =
    "Subcommand 'kavrolin' does not support flag '";

// The error line of a completion request whose current word is "--zz=".
inline constexpr auto kUnsupportedFlagZzLineJoined =
    internal::Join(kDebugErrorPrefix, kUnsupportedFlagMessage, "zz'\n");
inline constexpr const auto& kUnsupportedFlagZzLine =
    kUnsupportedFlagZzLineJoined.chars;

// The one line of a run that runs out of memory, and the two of a
// completion request that does.
inline constexpr auto kOutOfMemoryReportJoined =
    internal::Join(kErrorPrefix, "out of memory\n");
inline constexpr const auto& kOutOfMemoryReport =
    kOutOfMemoryReportJoined.chars;
inline constexpr auto kOutOfMemoryClosingJoined =
    internal::Join(kOutOfMemoryReport, kClosingError);
inline constexpr const auto& kOutOfMemoryClosing =
    kOutOfMemoryClosingJoined.chars;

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

#endif  // KAVROLIN_TESTS_SUPPORT_EXPECTED_OUTPUT_H_
