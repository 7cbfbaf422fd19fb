#ifndef KAVROLIN_CLI_COMPLETE_H_
#define KAVROLIN_CLI_COMPLETE_H_

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "internal/sys/error.h"

namespace cli {

// The command words of a completion request: the candidates with their
// descriptions, and without.
inline constexpr std::string_view kCompleteWord = "__complete";
inline constexpr std::string_view kCompleteNoDescWord = "__completeNoDesc";

// Bits of the directive that closes a completion answer; they tell the
// calling shell script how to treat the candidates.
enum Directive : int {
  kDirectiveDefault = 0,
  kDirectiveError = 1,
  kDirectiveNoSpace = 2,
  kDirectiveNoFileComp = 4,
  kDirectiveFilterFileExt = 8,
  kDirectiveFilterDirs = 16,
  kDirectiveKeepOrder = 32,
};

// What a completion request evaluates to: the candidates in their order
// ("--toggle\tHelp message for toggle"), the directive, and an error for
// the user, if any.
struct Completion {
  std::vector<std::string> candidates;
  int directive = kDirectiveDefault;
  sys::Error error;
};

// Evaluates the completion of `currentWord` after `preceding` for `root`,
// which has no sub-commands. Enters the help flag into the flag table of
// `root` and parses `preceding` into it; writes nothing.
Completion CompletionCandidates(Command& root, std::string_view currentWord,
                                const std::vector<std::string>& preceding);

// Returns the names of the bits set in `directive`, in ascending bit order
// and joined by ", ", or "default" when none is set; for a directive of 64
// or more, an error text that states its value.
std::string DirectiveText(int directive);

// Returns the line that closes the answer to a completion request that ends
// with `directive`, for standard error: "Completion ended with directive: ",
// DirectiveText(directive) and a newline. Writes nothing.
std::string CompletionEndLine(int directive);

// Writes "[Debug] [Error] " and `message` as one line to the debug file
// named by BASH_COMP_DEBUG_FILE, when that is set and can be opened, then to
// standard error. When the write to the debug file fails, writes instead
// "Error: ", its message "write PATH: DESCRIPTION" and a newline to
// standard error and returns that message as the error; the message is made
// in room set aside before the write, so that running out of memory then
// adds nothing.
sys::Error ReportCompletionError(std::string_view message);

// Answers the shell-completion request made with `commandWord`
// ("__complete" or "__completeNoDesc") for `root`, where `requestArgs` is
// the run's argument list without that word: the candidate lines and the
// directive line ":N" on standard output, then the closing line
// (CompletionEndLine) on standard error. Fails only when there is no request
// argument (after the error report with the usage text of the hidden
// command), when writing the debug file fails (after "Error: " and the
// write error on standard error), or when out of memory: then nothing of
// the answer has been written, and standard error gets "Error: out of
// memory", a newline and, when there is memory for it, the closing line of
// the error directive.
sys::Error AnswerCompletionRequest(Command& root,
                                   std::vector<std::string> requestArgs,
                                   std::string_view commandWord);

}  // namespace cli

#endif  // KAVROLIN_CLI_COMPLETE_H_
