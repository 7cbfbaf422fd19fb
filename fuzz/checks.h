#ifndef KAVROLIN_FUZZ_CHECKS_H_
#define KAVROLIN_FUZZ_CHECKS_H_

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/in_process.h"

namespace fuzz {

// Splits `input` into an argument list: every NUL byte ends an argument, and
// a non-empty rest after the last NUL is one more. So "" gives no argument,
// "\0" one empty argument, and "a\0b" and "a\0b\0" the arguments a and b.
std::vector<std::string> SplitArguments(std::string_view input);

// The properties that the fuzz targets check and that the corpus replay test
// replays, each in the file of checks of its target (command_line_checks.cc,
// banner_checks.cc, completion_checks.cc). Each runs the code under test
// with standard output and standard error captured in memory, so that
// nothing reaches them, and returns "" when every property holds, else a
// description of the first violation.

// Runs SplitArguments(input) through RunCommandLine on a fresh copy of the
// root command, with the completion variables unset. The run must end in
// exactly one of the four outcomes, with the streams, the number of writes
// and the exit status that go with it: the banner (the action ran; standard
// output holds what the banner action alone writes), the help text, an error
// report whose message fits the arguments, or a completion answer. Outside a
// completion request, a leading "--toggle" or a trailing positional argument
// changes no byte of the outcome.
std::string CheckCommandLine(std::string_view input);

// Colours `input` with the banner's gradient. Print writes exactly what Apply
// returns, in one write. When at most one byte is no space the text comes
// back unchanged; otherwise the output is, for every character of the input
// (each byte that starts no well-formed UTF-8 sequence taken as U+FFFD), one
// escape sequence ESC "[38;2;R;G;Bm", the character and ESC "[0m", with the
// colours of osint::kBannerColors at the character's position.
std::string CheckBanner(std::string_view input);

// Returns "" when `out` is what the banner properties above allow for the
// text `input`, else a description of the first violation; runs nothing.
// Character k stands at position k / max, max being the bytes other than
// spaces less one: the first character has the first colour exactly, a
// character past the end the last colour, and every other component is the
// straight line between the colours of the stops on either side, rounded.
std::string JudgeBanner(std::string_view input, std::string_view out);

// The first byte of `input` chooses the command word ("__complete" or
// "__completeNoDesc") and the completion environment variables (the debug
// file: unset, empty, a new file, a file with earlier lines, a directory, a
// path in a missing directory or /dev/full; the active-help variables); the
// rest, split by SplitArguments, is the words of the request. The request
// runs once with a fresh debug file and no active-help setting, and once
// with the chosen settings. The answer must be candidate lines that fit the
// words, then one directive line ":0" or ":4", with at most one error line
// and then one closing line on standard error; the debug file must receive
// exactly the error line; and the settings must change nothing but what a
// failing debug file is meant to change. A request without words must
// give the error report of the hidden command and exit status 1.
std::string CheckCompletion(std::string_view input);

// Writes `violation` to standard error and aborts when it is not empty, so
// that the fuzzer records the input.
void AbortOnViolation(std::string_view violation);

// What the checks of more than one target share (checks.cc, and ReadAnswer
// in completion_checks.cc).

using Args = std::vector<std::string>;

// Returns at most the first 300 bytes of `bytes` in quoted form, "..."
// after them when there are more.
std::string Shown(std::string_view bytes);

// Returns whether two runs wrote the same bytes in the same number of writes
// to every descriptor, ended with the same status and both ran the action
// or neither did.
bool SameRun(const testsupport::InProcessRun& a,
             const testsupport::InProcessRun& b);

// Returns " (status ..., action ran or not, out ... in N writes, err ... in
// N writes)", for the description of a violation.
std::string Describe(const testsupport::InProcessRun& run);

// Returns what the banner action writes when it runs alone in the working
// directory; read once, as the banner file does not change while the
// checks run. REQUIRES: no WriteSeam lives at the first call.
const std::string& BannerOutput();

// Sets the variables that completion requests read, BASH_COMP_DEBUG_FILE,
// KAVROLIN_ACTIVE_HELP and COMPLETION_ACTIVE_HELP, to these values, and
// unsets those given as nullptr.
void SetCompletionVariables(const char* debugFile, const char* activeHelp,
                            const char* globalActiveHelp);

// Returns the arguments before the first "--", the only ones that can be
// flags.
Args FlagArgs(const Args& args);

// Returns whether `message` starts as the message of one of the four kinds
// of bad command line does (expected::kBadSyntaxMessage and the others).
bool StartsWithParseMessage(std::string_view message);

// A completion answer in its parts.
struct Answer {
  std::vector<std::string_view> candidates;
  int directive = 0;
  std::string_view errorLine;  // "" when none
};

// Reads the completion answer that `run` wrote: candidate lines from
// expected::kFlagCandidates (all with or all without their descriptions) in
// their order, the directive line ":0" or ":4" last; on standard error an
// optional error line and the closing line for that directive, each in its
// own write. Returns the violation, or "" and the parts in `answer`, whose
// views point into `run`.
std::string ReadAnswer(const testsupport::InProcessRun& run, Answer& answer);

}  // namespace fuzz

#endif  // KAVROLIN_FUZZ_CHECKS_H_
