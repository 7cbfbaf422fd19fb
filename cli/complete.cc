#include "cli/complete.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <utility>

#include "cli/parse.h"
#include "cli/report.h"
#include "internal/sys/error.h"
#include "internal/sys/file.h"
#include "internal/sys/write.h"
#include "internal/text/utf8.h"

namespace cli {

namespace {

constexpr std::string_view kActiveHelpMarker = "_activeHelp_ ";
// Shared by every program that answers completion requests this way; its
// exact value "0" turns active-help entries off for all of them.
constexpr const char* kGlobalActiveHelpVariable = "COMPLETION_ACTIVE_HELP";

struct DirectiveName {
  int bit;
  std::string_view name;
};

constexpr DirectiveName kDirectiveNames[] = {
    {kDirectiveError, "error"},
    {kDirectiveNoSpace, "nospace"},
    {kDirectiveNoFileComp, "nofilecomp"},
    {kDirectiveFilterFileExt, "filterfileext"},
    {kDirectiveFilterDirs, "filterdirs"},
    {kDirectiveKeepOrder, "keeporder"},
};

std::string decimal(long long value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;  // 24 bytes hold every long long
  return std::string(digits, end);
}

// The hidden command that a completion request runs. It exists only for the
// request, and its usage text is shown only when the request has no word.
// It is hidden and parses no flags by construction: no listing names it, and
// RunCommandLine hands it the request's words before any parse.
Command hiddenCompleteCommand(const Command& root) {
  Command command;
  command.use = std::string(kCompleteWord) + " [command-line]";
  command.aliases = {std::string(kCompleteNoDescWord)};
  command.shortDescription =
      "Request shell completion choices for the specified command-line";
  command.longDescription =
      "__complete is a special command that is used by the shell completion "
      "logic\nto request completion choices for the specified command-line.";
  command.disableFlagsInUseLine = true;
  command.parent = &root;
  AddHelpFlag(command);
  return command;
}

bool holdsDoubleDash(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--") != args.end();
}

// Returns the list as "[a b c]", unquoted, as the parse error names it.
std::string listText(const std::vector<std::string>& args) {
  std::string text = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ' ';
    text += args[i];
  }
  text += ']';
  return text;
}

bool helpGiven(const Command& root) {
  const Flag* help = root.flags.Lookup("help");
  return help != nullptr && help->changed;
}

// Returns the flag that `word` (which begins with "-" and holds "=") names
// before its first "=": the text after "--" as a long name, or the one
// character before the "=" after a single "-"; a name of one character is
// a shorthand. Sets `name` to the name either way.
const Flag* flagBeforeEquals(const Command& root, std::string_view word,
                             std::string& name) {
  const size_t equals = word.find('=');
  if (word.starts_with("--")) {
    name = word.substr(2, equals - 2);
  } else {
    // The last whole character before the "=", decoded from UTF-8.
    size_t pos = 1;
    size_t last = 0;
    while (pos < equals) {
      last = pos;
      pos += text::DecodeRune(word.substr(pos, equals - pos)).size;
    }
    name = equals > 1 ? word.substr(last, equals - last) : word.substr(0, 1);
  }
  if (name.size() == 1) return root.flags.LookupShorthand(name[0]);
  return root.flags.Lookup(name);
}

// Offers every flag not given yet whose "--name" or "-x" form begins with
// `word`, in ascending order of the long names.
std::vector<std::string> flagNameCandidates(const Command& root,
                                            std::string_view word) {
  std::vector<std::string> candidates;
  for (const Flag* flag : root.flags.VisibleByName()) {
    if (flag->changed) continue;
    std::string longForm = "--" + flag->name;
    if (longForm.starts_with(word)) {
      candidates.push_back(longForm + "\t" + flag->usage);
    }
    if (flag->shorthand != '\0') {
      std::string shortForm = {'-', flag->shorthand};
      if (shortForm.starts_with(word)) {
        candidates.push_back(shortForm + "\t" + flag->usage);
      }
    }
  }
  return candidates;
}

// A flag word that can own the next word as its value: "--name" with at
// least one byte of name, or "-x..." whose second byte is no hyphen; never
// with "=".
bool isFlagWord(std::string_view word) {
  if (word.find('=') != std::string_view::npos) return false;
  if (word.size() >= 3 && word.starts_with("--")) return true;
  return word.size() >= 2 && word[0] == '-' && word[1] != '-';
}

const Flag* flagNamedBy(const Command& root, std::string_view flagWord) {
  if (flagWord.starts_with("--")) return root.flags.Lookup(flagWord.substr(2));
  return root.flags.LookupShorthand(flagWord.back());
}

Completion parseFailure(const std::vector<std::string>& preceding,
                        const sys::Error& error) {
  Completion completion;
  completion.error = sys::Fail("Error while parsing flags from args " +
                               listText(preceding) + ": " + error.message);
  return completion;
}

// The directive when nothing is offered: no file-name fallback once help
// has been asked for.
int emptyDirective(const Command& root) {
  return helpGiven(root) ? kDirectiveNoFileComp : kDirectiveDefault;
}

// A current word "--=VALUE" names no flag before its "=". When the word
// before it is a flag word, VALUE is taken as that flag's value; otherwise
// VALUE is completed as the current word. Returns true when `completion`
// holds the answer; else sets `currentWord` to VALUE.
bool completeEmptyFlagName(Command& root, std::string_view& currentWord,
                           const std::vector<std::string>& preceding,
                           Completion& completion) {
  currentWord.remove_prefix(3);
  if (preceding.empty() || !isFlagWord(preceding.back())) return false;
  // A flag word that names a flag is the one whose value is being
  // completed, so it stays out of the parse; one that names no flag is
  // parsed with the others, and fails unless a "--" stands before it.
  const bool namesFlag = flagNamedBy(root, preceding.back()) != nullptr;
  const std::vector<std::string> parsed(
      preceding.begin(), namesFlag ? preceding.end() - 1 : preceding.end());
  auto [positional, error] = ParseArguments(root.flags, parsed);
  if (!error.ok()) {
    completion = parseFailure(parsed, error);
  } else {
    completion.directive = emptyDirective(root);
  }
  return true;
}

// Returns the active-help setting: the global variable's value when it is
// "0", else the program's own variable, empty when unset.
std::string activeHelpSetting(const Command& root) {
  const char* global = std::getenv(kGlobalActiveHelpVariable);
  if (global != nullptr && std::string_view(global) == "0") return "0";
  std::string variable;
  for (char c : root.Name()) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '-') c = '_';
    variable += c;
  }
  variable += "_ACTIVE_HELP";
  const char* own = std::getenv(variable.c_str());
  return own == nullptr ? "" : own;
}

// Returns the lines of the answer to a completion request made with
// `commandWord` that evaluated to `completion`: the candidates, each without
// its description when the word asks for none, cut at its first line break
// and without white space around it, then ":" and the directive.
std::string answerText(const Command& root, const Completion& completion,
                       std::string_view commandWord) {
  const bool dropActiveHelp = activeHelpSetting(root) == "0";
  const bool withDescriptions = commandWord != kCompleteNoDescWord;
  std::string answer;
  for (std::string_view candidate : completion.candidates) {
    if (dropActiveHelp && candidate.starts_with(kActiveHelpMarker)) continue;
    if (!withDescriptions)
      candidate = candidate.substr(0, candidate.find('\t'));
    candidate = candidate.substr(0, candidate.find('\n'));
    answer += text::TrimWhiteSpace(candidate);
    answer += '\n';
  }
  answer += ':';
  answer += decimal(completion.directive);
  answer += '\n';
  return answer;
}

// Answers the request as AnswerCompletionRequest does, but throws
// std::bad_alloc when out of memory.
sys::Error answerRequest(Command& root, std::vector<std::string> requestArgs,
                         std::string_view commandWord) {
  if (requestArgs.empty()) {
    const Command hidden = hiddenCompleteCommand(root);
    sys::Error error = sys::Fail("requires at least 1 arg(s), only received 0");
    ReportError(error.message, hidden);
    return error;
  }
  const std::string currentWord = std::move(requestArgs.back());
  requestArgs.pop_back();
  Completion completion = CompletionCandidates(root, currentWord, requestArgs);
  // Made before the first byte goes out, so that running out of memory
  // leaves no answer half written and adds nothing to a whole one.
  const std::string answer = answerText(root, completion, commandWord);
  const std::string closing = CompletionEndLine(completion.directive);
  if (!completion.error.ok()) {
    sys::Error reportError = ReportCompletionError(completion.error.message);
    // The failed debug write, reported, ends the request; nothing else is
    // written.
    if (!reportError.ok()) return reportError;
  }
  // Failed writes of the answer are ignored, and make no message: the shell
  // reads what arrives.
  (void)sys::WriteAll(sys::kStdout, answer);
  (void)sys::WriteAll(sys::kStderr, closing);
  return {};
}

// Writes the closing line of a request that ends with `directive`, if there
// is memory for it.
void writeClosingLine(int directive) {
  try {
    (void)sys::WriteAll(sys::kStderr, CompletionEndLine(directive));
  } catch (const std::exception&) {
    // Everything the request held is freed by now; without memory even for
    // this line, it is left out.
  }
}

}  // namespace

Completion CompletionCandidates(Command& root, std::string_view currentWord,
                                const std::vector<std::string>& preceding) {
  AddHelpFlag(root);
  Completion completion;
  if (currentWord.starts_with("--=") &&
      completeEmptyFlagName(root, currentWord, preceding, completion)) {
    return completion;
  }

  auto [positional, parseError] = ParseArguments(root.flags, preceding);
  if (!parseError.ok()) return parseFailure(preceding, parseError);

  const bool afterDoubleDash = holdsDoubleDash(preceding);
  const bool startsFlag = currentWord.starts_with("-");
  const bool holdsEquals = currentWord.find('=') != std::string_view::npos;
  if (startsFlag && holdsEquals) {
    std::string name;
    if (flagBeforeEquals(root, currentWord, name) == nullptr &&
        !afterDoubleDash) {
      completion.error = sys::Fail("Subcommand '" + std::string(root.Name()) +
                                   "' does not support flag '" + name + "'");
      return completion;
    }
  }
  if (helpGiven(root)) {
    completion.directive = kDirectiveNoFileComp;
    return completion;
  }
  if (startsFlag && !holdsEquals && !afterDoubleDash) {
    completion.candidates = flagNameCandidates(root, currentWord);
    completion.directive = kDirectiveNoFileComp;
  }
  return completion;
}

std::string DirectiveText(int directive) {
  if (directive >= 64 || directive < 0) {
    return "unknown directive " + decimal(directive);
  }
  if (directive == kDirectiveDefault) return "default";
  std::string text;
  for (const DirectiveName& entry : kDirectiveNames) {
    if ((directive & entry.bit) == 0) continue;
    if (!text.empty()) text += ", ";
    text += entry.name;
  }
  return text;
}

std::string CompletionEndLine(int directive) {
  std::string line = "Completion ended with directive: ";
  line += DirectiveText(directive);
  line += '\n';
  return line;
}

sys::Error ReportCompletionError(std::string_view message) {
  std::string line = "[Debug] [Error] ";
  line += message;
  line += '\n';
  const char* debugFile = std::getenv("BASH_COMP_DEBUG_FILE");
  if (debugFile != nullptr && debugFile[0] != '\0') {
    // The report of a failed append fits in the room that the write sets
    // aside before it: once the file may hold the line, running out of
    // memory must not add a report of its own or change the status.
    constexpr std::string_view kPrefix = "Error: ";
    // A debug file that cannot be opened is skipped without a message.
    auto [opened, error] = sys::AppendFile(debugFile, line, kPrefix.size() + 1);
    if (opened && !error.ok()) {
      sys::ReportWriteError(error, kPrefix);
      return std::move(error);
    }
  }
  // Completion output to standard error is for people; a failure is ignored.
  (void)sys::WriteAll(sys::kStderr, line);
  return {};
}

sys::Error AnswerCompletionRequest(Command& root,
                                   std::vector<std::string> requestArgs,
                                   std::string_view commandWord) {
  try {
    return answerRequest(root, std::move(requestArgs), commandWord);
  } catch (const std::exception&) {
    // Out of memory, or a size beyond what a container holds. Every text of
    // the answer is made before any of it goes out, so nothing of it has
    // been written; the shell takes the error directive for a failure.
    ReportOutOfMemory();
    writeClosingLine(kDirectiveError);
    // The message stays empty, since making one could run out of memory
    // again; the report is written.
    sys::Error error;
    error.failed = true;
    return error;
  }
}

}  // namespace cli
