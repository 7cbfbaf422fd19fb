#include "fuzz/checks.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "cli/command.h"
#include "cli/quote.h"
#include "cli/run.h"
#include "cmd/root.h"
#include "gradient/gradient.h"
#include "gradient/gradientBuilder.h"
#include "internal/sys/write.h"
#include "osint/osint.h"
#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/write_seam.h"

namespace fuzz {

namespace {

constexpr std::string_view kUsage = expected::kUsage;
constexpr std::string_view kHelp = expected::kHelp;
constexpr std::string_view kHiddenReport = expected::kHiddenCompleteReport;

using Args = std::vector<std::string>;

// Every candidate line a request can give, in the order of the answer.
constexpr std::string_view kCandidates[] = {
    "--help\thelp for kavrolin",
    "-h\thelp for kavrolin",
    "--toggle\tHelp message for toggle",
    "-t\tHelp message for toggle",
};

constexpr std::string_view kDebugVariable = "BASH_COMP_DEBUG_FILE";
constexpr std::string_view kActiveHelpVariable = "KAVROLIN_ACTIVE_HELP";
constexpr std::string_view kGlobalActiveHelpVariable = "COMPLETION_ACTIVE_HELP";

// Shows at most the first 300 bytes of `bytes` in quoted form.
std::string shown(std::string_view bytes) {
  std::string text = cli::QuoteText(bytes.substr(0, 300));
  if (bytes.size() > 300) text += "...";
  return text;
}

// ---- Running the command line ----

struct Run {
  testsupport::Written captured;
  int status = 0;
  bool actionRan = false;
};

bool actionRan = false;

// The root command's own action, recorded so that a run shows whether it
// ran.
void recordingAction(cli::Command& command, const Args& positional) {
  actionRan = true;
  if (cmd::rootCmd().action != nullptr)
    cmd::rootCmd().action(command, positional);
}

Run runCommandLine(Args args) {
  cli::Command root = cmd::rootCmd();
  root.action = recordingAction;
  actionRan = false;
  Run run;
  {
    testsupport::WriteSeam capture;
    const sys::Error error = cli::RunCommandLine(root, std::move(args));
    run.captured = capture.written();
    run.status = error.ok() ? 0 : 1;
  }
  run.actionRan = actionRan;
  return run;
}

bool sameRun(const Run& a, const Run& b) {
  return a.captured.out == b.captured.out && a.captured.err == b.captured.err &&
         a.captured.outWrites == b.captured.outWrites &&
         a.captured.errWrites == b.captured.errWrites &&
         a.captured.otherWrites == b.captured.otherWrites &&
         a.status == b.status && a.actionRan == b.actionRan;
}

std::string describe(const Run& run) {
  std::string text = " (status ";
  text += run.status == 0 ? "0" : "1";
  text += run.actionRan ? ", action ran" : ", no action";
  text += ", out " + shown(run.captured.out);
  text += " in " + std::to_string(run.captured.outWrites) + " writes";
  text += ", err " + shown(run.captured.err);
  text += " in " + std::to_string(run.captured.errWrites) + " writes)";
  return text;
}

// What the banner action writes when it runs alone here; read once, as the
// banner file does not change while the checks run.
const std::string& bannerOutput() {
  static const std::string output = [] {
    testsupport::WriteSeam capture;
    osint::Banner();
    return capture.written().out;
  }();
  return output;
}

// The arguments before the first "--", the only ones that can be flags.
Args flagArgs(const Args& args) {
  return Args(args.begin(), std::find(args.begin(), args.end(), "--"));
}

// ---- Completion answers ----

struct Answer {
  std::vector<std::string_view> candidates;
  int directive = 0;
  std::string_view errorLine;  // "" when none
};

// Reads a completion answer: candidate lines from kCandidates (all with or
// all without their descriptions) in their order, the directive line ":0"
// or ":4" last; on standard error an optional error line and the closing
// line for that directive, each in its own write. Returns the violation, or
// "" and the parts in `answer`.
std::string readAnswer(const testsupport::Written& captured, Answer& answer) {
  std::string_view out = captured.out;
  if (captured.outWrites != 1) return "the answer takes more than one write";
  if (!out.ends_with(":0\n") && !out.ends_with(":4\n")) {
    return "the answer does not end with the directive line :0 or :4";
  }
  answer.directive = out[out.size() - 2] - '0';
  out.remove_suffix(3);
  if (!out.empty() && !out.ends_with('\n')) {
    return "the directive line does not start a line";
  }
  size_t next = 0;  // index into kCandidates
  int withTab = -1;
  while (!out.empty()) {
    const size_t end = out.find('\n');
    const std::string_view line = out.substr(0, end);
    out.remove_prefix(end + 1);
    bool known = false;
    for (; next < std::size(kCandidates); ++next) {
      const std::string_view full = kCandidates[next];
      const std::string_view bare = full.substr(0, full.find('\t'));
      if (line == full || line == bare) {
        const int tab = line == full ? 1 : 0;
        if (withTab >= 0 && tab != withTab) {
          return "candidates mix lines with and without descriptions";
        }
        withTab = tab;
        known = true;
        ++next;
        break;
      }
    }
    if (!known) {
      return "unknown, repeated or misordered candidate " + shown(line);
    }
    answer.candidates.push_back(line);
  }

  const std::string closing =
      std::string("Completion ended with directive: ") +
      (answer.directive == 0 ? "default" : "nofilecomp") + "\n";
  std::string_view err = captured.err;
  if (!err.ends_with(closing)) {
    return "standard error does not end with the closing line for :" +
           std::to_string(answer.directive);
  }
  err.remove_suffix(closing.size());
  answer.errorLine = err;
  const int errWrites = err.empty() ? 1 : 2;
  if (captured.errWrites != errWrites) {
    return "standard error takes " + std::to_string(captured.errWrites) +
           " writes, not " + std::to_string(errWrites);
  }
  if (!err.empty()) {
    if (!err.starts_with("[Debug] [Error] ") || !err.ends_with('\n')) {
      return "the line before the closing line is no error line";
    }
    if (!answer.candidates.empty() || answer.directive != 0) {
      return "an error line comes with candidates or directive 4";
    }
  }
  if (!answer.candidates.empty() && answer.directive != 4) {
    return "candidates come without directive 4";
  }
  return "";
}

bool startsWithParseMessage(std::string_view message) {
  for (std::string_view prefix :
       {"bad flag syntax: ", "unknown flag: --", "unknown shorthand flag: '",
        "invalid argument \""}) {
    if (message.starts_with(prefix)) return true;
  }
  return false;
}

std::string joined(Args::const_iterator first, Args::const_iterator last) {
  std::string text;
  for (auto it = first; it != last; ++it) {
    if (it != first) text += ' ';
    text += *it;
  }
  return text;
}

// Checks an answer against the words of its request: the candidates begin
// with the current word and leave out flags given before it, nothing is
// offered after "--" or once help is given, and an error line names the
// preceding words or the current word's flag.
std::string checkAgainstWords(const Answer& answer, const Args& words,
                              bool withDescriptions) {
  std::string_view current = words.back();
  const Args preceding(words.begin(), words.end() - 1);
  // "--=VALUE" names no flag; VALUE may stand in the current word's place.
  const bool emptyName = current.starts_with("--=");
  if (emptyName) current.remove_prefix(3);
  const Args flags = flagArgs(preceding);
  const bool doubleDash = flags.size() < preceding.size();
  const auto given = [&](std::string_view a, std::string_view b) {
    return std::find(flags.begin(), flags.end(), a) != flags.end() ||
           std::find(flags.begin(), flags.end(), b) != flags.end();
  };

  for (std::string_view candidate : answer.candidates) {
    if (withDescriptions != (candidate.find('\t') != std::string_view::npos)) {
      return "the command word asks for the other candidate form";
    }
    if (current.empty() || !candidate.starts_with(current)) {
      return "candidate " + shown(candidate) + " does not begin with " +
             shown(current);
    }
    if (doubleDash) return "a candidate after \"--\"";
    if (given("-h", "--help")) return "a candidate after help was given";
    if (given("-t", "--toggle") &&
        (candidate.starts_with("-t") || candidate.starts_with("--toggle"))) {
      return "toggle offered after it was given";
    }
  }

  if (answer.errorLine.empty()) return "";
  std::string_view message = answer.errorLine;
  message.remove_prefix(std::string_view("[Debug] [Error] ").size());
  message.remove_suffix(1);
  constexpr std::string_view kParsePrefix =
      "Error while parsing flags from args [";
  if (message.starts_with(kParsePrefix)) {
    message.remove_prefix(kParsePrefix.size());
    const std::string all = joined(preceding.begin(), preceding.end()) + "]: ";
    if (message.starts_with(all) &&
        startsWithParseMessage(message.substr(all.size()))) {
      return "";
    }
    // A flag word before "--=VALUE" stays out of the parse.
    if (emptyName && !preceding.empty()) {
      const std::string others =
          joined(preceding.begin(), preceding.end() - 1) + "]: ";
      if (message.starts_with(others) &&
          startsWithParseMessage(message.substr(others.size()))) {
        return "";
      }
    }
    return "the parse error names other words or no parse message";
  }
  constexpr std::string_view kFlagPrefix =
      "Subcommand 'kavrolin' does not support flag '";
  if (message.starts_with(kFlagPrefix) && message.ends_with('\'')) {
    const std::string_view name = message.substr(
        kFlagPrefix.size(), message.size() - kFlagPrefix.size() - 1);
    const size_t equals = current.find('=');
    if (doubleDash) return "an unknown flag is reported after \"--\"";
    // Only a word that is "--=" again after its "--=" names the empty flag.
    if (!current.starts_with('-') || equals == std::string_view::npos ||
        (name.empty() && !current.starts_with("--=")) ||
        !current.substr(0, equals).ends_with(name)) {
      return "the unknown flag " + shown(name) +
             " is not before the \"=\" of the current word";
    }
    return "";
  }
  return "unknown error line " + shown(answer.errorLine);
}

// ---- The command line ----

// Checks that an error report's message fits the arguments.
std::string checkErrorMessage(std::string_view message, const Args& args) {
  const Args flags = flagArgs(args);
  const auto anyArg = [&](auto&& predicate) {
    return std::any_of(flags.begin(), flags.end(), predicate);
  };
  constexpr std::string_view kSyntax = "bad flag syntax: ";
  constexpr std::string_view kUnknown = "unknown flag: --";
  constexpr std::string_view kShorthand = "unknown shorthand flag: ";
  constexpr std::string_view kInvalid = "invalid argument ";
  if (message.starts_with(kSyntax)) {
    const std::string_view arg = message.substr(kSyntax.size());
    if ((arg.starts_with("---") || arg.starts_with("--=")) &&
        anyArg([&](const std::string& a) { return a == arg; })) {
      return "";
    }
    return "bad syntax reported for no such argument";
  }
  if (message.starts_with(kUnknown)) {
    const std::string_view name = message.substr(kUnknown.size());
    if (!name.empty() && name != "help" && name != "toggle" &&
        name.find('=') == std::string_view::npos &&
        anyArg([&](std::string_view a) {
          return a.starts_with("--") && a.substr(2).starts_with(name) &&
                 (a.size() == name.size() + 2 || a[name.size() + 2] == '=');
        })) {
      return "";
    }
    return "unknown flag reported for no such argument";
  }
  if (message.starts_with(kShorthand)) {
    // Some flag group -GROUP holds only t and h before the reported byte,
    // and the message ends with the group from that byte on.
    const bool fits = anyArg([&](std::string_view a) {
      if (a.size() < 2 || a[0] != '-' || a[1] == '-') return false;
      for (size_t k = 1; k < a.size(); ++k) {
        const std::string_view rest = a.substr(k);
        if (rest[0] == 't' || rest[0] == 'h') continue;
        const std::string expected = " in -" + std::string(rest);
        if (message.size() < kShorthand.size() + expected.size() ||
            !message.ends_with(expected)) {
          return false;
        }
        const std::string_view quoted = message.substr(
            kShorthand.size(),
            message.size() - kShorthand.size() - expected.size());
        return quoted.size() >= 3 && quoted.front() == '\'' &&
               quoted.back() == '\'';
      }
      return false;
    });
    if (fits) return "";
    return "unknown shorthand reported for no such flag group";
  }
  if (message.starts_with(kInvalid)) {
    for (std::string_view label : {"-t, --toggle", "-h, --help"}) {
      const std::string middle = std::string("\" for \"") + std::string(label) +
                                 "\" flag: boolean conversion of ";
      const size_t at = message.find(middle);
      if (at == std::string_view::npos) continue;
      // The value, quoted, stands twice.
      const std::string_view value =
          message.substr(kInvalid.size(), at + 1 - kInvalid.size());
      if (value.starts_with('"') &&
          message.substr(at + middle.size()) ==
              std::string(value) + ": invalid syntax") {
        return "";
      }
    }
    return "malformed invalid-argument message";
  }
  return "unknown error message";
}

enum class Outcome { kBanner, kHelp, kError, kCompletion };

// Returns the violation, or "" and the outcome of `run` in `outcome`.
std::string classify(const Run& run, const Args& args, Outcome& outcome) {
  const testsupport::Written& c = run.captured;
  if (c.otherWrites != 0) return "wrote to a descriptor other than 1 and 2";
  const std::string& banner = bannerOutput();
  const bool isBanner =
      run.actionRan && c.out == banner && c.err.empty() && run.status == 0 &&
      c.outWrites == (banner.empty() ? 0 : 1) && c.errWrites == 0;
  const bool isHelp = !run.actionRan && c.out == kHelp && c.err.empty() &&
                      run.status == 0 && c.outWrites == 3 && c.errWrites == 0;
  // An error report: "Error: ", the message, a line feed, the usage text and
  // one more line feed, in one write.
  const size_t frame = 7 + 1 + kUsage.size() + 1;
  const bool isError = !run.actionRan && c.out.empty() && run.status == 1 &&
                       c.outWrites == 0 && c.errWrites == 1 &&
                       c.err.size() >= frame && c.err.starts_with("Error: ") &&
                       c.err.ends_with("\n" + std::string(kUsage) + "\n") &&
                       startsWithParseMessage(c.err.substr(7));
  const bool isCommandWord =
      std::find(args.begin(), args.end(), "__complete") != args.end() ||
      std::find(args.begin(), args.end(), "__completeNoDesc") != args.end();
  Answer answer;
  const bool isCompletion =
      !run.actionRan &&
      ((run.status == 1 && c.out.empty() && c.err == kHiddenReport &&
        c.outWrites == 0 && c.errWrites == 1) ||
       (run.status == 0 && readAnswer(c, answer).empty()));
  const int outcomes = isBanner + isHelp + isError + isCompletion;
  if (outcomes != 1) {
    return "ends in " + std::to_string(outcomes) + " of the four outcomes" +
           describe(run);
  }
  if (isBanner) outcome = Outcome::kBanner;
  if (isHelp) outcome = Outcome::kHelp;
  if (isError) {
    outcome = Outcome::kError;
    const std::string_view message =
        std::string_view(c.err).substr(7, c.err.size() - frame);
    std::string violation = checkErrorMessage(message, args);
    if (!violation.empty()) return violation + describe(run);
  }
  if (isCompletion) {
    outcome = Outcome::kCompletion;
    if (!isCommandWord) return "a completion answer without a command word";
    // The hidden command's report is for a request without words.
    if (run.status == 1 && args.size() != 1) {
      return "the report for a request without words, after words" +
             describe(run);
    }
  }
  return "";
}

// ---- The banner ----

// The well-formed UTF-8 sequences by their first two bytes (the ranges of
// the Unicode standard's table of well-formed byte sequences).
struct Sequence {
  unsigned char firstLow, firstHigh, secondLow, secondHigh;
  size_t size;
};

constexpr Sequence kSequences[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// Returns the length of the well-formed sequence at the start of `s`, or 0
// when its first byte starts none.
size_t wellFormedLength(std::string_view s) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  if (byte(0) < 0x80) return 1;
  for (const Sequence& seq : kSequences) {
    if (byte(0) < seq.firstLow || byte(0) > seq.firstHigh) continue;
    if (s.size() < seq.size) return 0;
    if (byte(1) < seq.secondLow || byte(1) > seq.secondHigh) return 0;
    for (size_t k = 2; k < seq.size; ++k) {
      if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    }
    return seq.size;
  }
  return 0;
}

// Reads a decimal colour component without leading zeros, at most 255.
bool readComponent(std::string_view out, size_t& pos, int& value) {
  const size_t start = pos;
  value = 0;
  while (pos < out.size() && out[pos] >= '0' && out[pos] <= '9' &&
         pos - start < 3) {
    value = value * 10 + (out[pos] - '0');
    ++pos;
  }
  const size_t digits = pos - start;
  return digits > 0 && (digits == 1 || out[start] != '0') && value <= 255;
}

bool readText(std::string_view out, size_t& pos, std::string_view text) {
  if (out.substr(pos, text.size()) != text) return false;
  pos += text.size();
  return true;
}

struct Color {
  int red, green, blue;
};

// ---- Completion requests ----

enum class DebugFile {
  kUnset,
  kEmpty,
  kFresh,
  kExisting,
  kDirectory,
  kMissingDirectory,
  kFull,
};

constexpr DebugFile kDebugFiles[8] = {
    DebugFile::kUnset,    DebugFile::kEmpty,     DebugFile::kFresh,
    DebugFile::kExisting, DebugFile::kDirectory, DebugFile::kMissingDirectory,
    DebugFile::kFull,     DebugFile::kFresh,
};

constexpr const char* kActiveHelpValues[4] = {nullptr, "0", "1", ""};
constexpr const char* kGlobalActiveHelpValues[4] = {nullptr, "0", "1", "0 "};

constexpr std::string_view kEarlierLines = "an earlier line\n";

std::string scratchPath;

void removeScratch() {
  if (scratchPath.empty()) return;
  ::unlink((scratchPath + "/debug").c_str());
  ::rmdir((scratchPath + "/missing").c_str());
  ::rmdir(scratchPath.c_str());
}

// A directory of this process for debug files, removed at exit.
const std::string& scratchDir() {
  if (scratchPath.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    pattern += "/kavrolin-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
      scratchPath = pattern;
      std::atexit(removeScratch);
    }
  }
  return scratchPath;
}

void setVariable(std::string_view name, const char* value) {
  const std::string variable(name);
  if (value == nullptr) {
    ::unsetenv(variable.c_str());
  } else {
    ::setenv(variable.c_str(), value, 1);
  }
}

bool writeWholeFile(const std::string& path, std::string_view bytes) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) ==
                  static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

Run runRequest(const std::string& commandWord, const Args& words) {
  Args args = {commandWord};
  args.insert(args.end(), words.begin(), words.end());
  return runCommandLine(std::move(args));
}

// Checks the debug file after a run: it holds `before` and then exactly the
// error line of the run, or does not exist when neither is there.
std::string checkDebugFile(const std::string& path, std::string_view before,
                           std::string_view errorLine, const Run& run) {
  std::string bytes;
  const bool exists = testsupport::ReadWholeFile(path, bytes);
  const std::string expected = std::string(before) + std::string(errorLine);
  if (expected.empty() ? exists : bytes != expected) {
    return "the debug file holds " + (exists ? shown(bytes) : "nothing") +
           ", not " + shown(expected) + describe(run);
  }
  const int debugWrites = errorLine.empty() ? 0 : 1;
  if (run.captured.otherWrites != debugWrites) {
    return "the debug file got " + std::to_string(run.captured.otherWrites) +
           " writes";
  }
  return "";
}

}  // namespace

std::vector<std::string> SplitArguments(std::string_view input) {
  std::vector<std::string> args;
  while (!input.empty()) {
    const size_t end = input.find('\0');
    args.emplace_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return args;
}

std::string CheckCommandLine(std::string_view input) {
  for (std::string_view variable :
       {kDebugVariable, kActiveHelpVariable, kGlobalActiveHelpVariable}) {
    setVariable(variable, nullptr);
  }
  bannerOutput();  // before any capture
  const Args args = SplitArguments(input);
  const Run run = runCommandLine(args);
  Outcome outcome = Outcome::kBanner;  // set by classify when it returns ""
  std::string violation = classify(run, args, outcome);
  if (!violation.empty()) return violation;
  if (outcome == Outcome::kCompletion) return "";

  // Toggle changes nothing, and positional arguments are ignored.
  Args toggled = {"--toggle"};
  toggled.insert(toggled.end(), args.begin(), args.end());
  const Run toggledRun = runCommandLine(toggled);
  if (!sameRun(toggledRun, run)) {
    return "a leading --toggle changed the run" + describe(run) + " into" +
           describe(toggledRun);
  }
  Args extended = args;
  extended.push_back("x");
  const Run extendedRun = runCommandLine(extended);
  if (!sameRun(extendedRun, run)) {
    return "a trailing positional argument changed the run" + describe(run) +
           " into" + describe(extendedRun);
  }
  return "";
}

std::string JudgeBanner(std::string_view input, std::string_view out) {
  const size_t nonSpace = static_cast<size_t>(
      input.size() - std::count(input.begin(), input.end(), ' '));
  if (nonSpace <= 1) {
    if (out != input) return "a text of one non-space byte was changed";
    return "";
  }

  // Position of character k is k / max, max being the non-space bytes less
  // one; the program adds the step up, which moves it by far less than the
  // margins used here.
  const double max = static_cast<double>(nonSpace - 1);
  size_t pos = 0;
  size_t in = 0;
  Color last = {0, 255, 255};
  for (size_t k = 0; in < input.size(); ++k) {
    const size_t length = wellFormedLength(input.substr(in));
    const std::string_view character = length == 0
                                           ? std::string_view("\xef\xbf\xbd")
                                           : input.substr(in, length);
    in += length == 0 ? 1 : length;

    Color color;
    const size_t start = pos;
    if (!readText(out, pos, "\x1b[38;2;") ||
        !readComponent(out, pos, color.red) || !readText(out, pos, ";") ||
        !readComponent(out, pos, color.green) || !readText(out, pos, ";") ||
        !readComponent(out, pos, color.blue) || !readText(out, pos, "m") ||
        !readText(out, pos, character) || !readText(out, pos, "\x1b[0m")) {
      return "character " + std::to_string(k) + " " + shown(character) +
             " is not in one colour sequence at " +
             shown(out.substr(start, 40));
    }
    const std::string at = " at character " + std::to_string(k);
    const double t = static_cast<double>(k) / max;
    if (k == 0 && (color.red != 0 || color.green != 255 || color.blue != 255)) {
      return "the first character is not cyan";
    }
    if (color.red < last.red || color.green > last.green ||
        color.blue > last.blue) {
      return "the colours do not run from cyan through blue to purple" + at;
    }
    // Cyan to blue up to the middle, then blue to purple.
    if (t <= 0.5 && (color.red != 0 || color.blue != 255)) {
      return "no colour between cyan and blue" + at;
    }
    if (t > 0.5 && color.green != 0) {
      return "no colour between blue and purple" + at;
    }
    if (t < 0.49 && color.green == 0) return "blue too early" + at;
    const bool purple =
        color.red == 128 && color.green == 0 && color.blue == 128;
    if (t > 1.0 + 1e-9 && !purple) return "not purple past the end" + at;
    if (t < 0.99 && purple) return "purple too early" + at;
    last = color;
  }
  if (pos != out.size()) return "bytes after the last character";
  return "";
}

std::string CheckBanner(std::string_view input) {
  auto [grad, error] = gradient::NewGradient({"cyan", "blue", "purple"});
  if (!error.ok()) return "the banner's colour names failed: " + error.message;
  testsupport::Written printed;
  std::string out;
  {
    testsupport::WriteSeam capture;
    out = grad.Apply(input);
    if (!capture.written().out.empty()) return "Apply wrote to stdout";
    grad.Print(input);
    printed = capture.written();
  }
  if (printed.out != out || printed.err != "" || printed.otherWrites != 0 ||
      printed.outWrites != (out.empty() ? 0 : 1)) {
    return "Print did not write what Apply returns, in one write";
  }

  return JudgeBanner(input, out);
}

std::string CheckCompletion(std::string_view input) {
  const std::string& dir = scratchDir();
  if (dir.empty()) return "cannot make a scratch directory";
  const unsigned char settings =
      input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  if (!input.empty()) input.remove_prefix(1);
  const std::string commandWord =
      (settings & 1) != 0 ? "__completeNoDesc" : "__complete";
  const DebugFile debugFile = kDebugFiles[(settings >> 1) & 7];
  const Args words = SplitArguments(input);
  const std::string debugPath = dir + "/debug";
  bannerOutput();  // before any capture

  // The reference run: a fresh debug file, no active-help setting.
  ::unlink(debugPath.c_str());
  setVariable(kDebugVariable, debugPath.c_str());
  setVariable(kActiveHelpVariable, nullptr);
  setVariable(kGlobalActiveHelpVariable, nullptr);
  const Run reference = runRequest(commandWord, words);
  Answer answer;
  if (words.empty()) {
    if (reference.status != 1 || reference.captured.out != "" ||
        reference.captured.err != kHiddenReport) {
      return "a request without words did not report the hidden command" +
             describe(reference);
    }
  } else {
    std::string violation = readAnswer(reference.captured, answer);
    if (violation.empty()) {
      violation = checkAgainstWords(answer, words, settings % 2 == 0);
    }
    if (violation.empty() && reference.status != 0) {
      violation = "a request with words failed";
    }
    if (!violation.empty()) return violation + describe(reference);
  }
  std::string violation =
      checkDebugFile(debugPath, "", answer.errorLine, reference);
  if (!violation.empty()) return violation;

  // The run with the chosen settings.
  ::unlink(debugPath.c_str());
  std::string path;
  std::string_view before;
  switch (debugFile) {
    case DebugFile::kUnset:
      break;
    case DebugFile::kEmpty:
      path = "";
      break;
    case DebugFile::kFresh:
      path = debugPath;
      break;
    case DebugFile::kExisting:
      path = debugPath;
      before = kEarlierLines;
      if (!writeWholeFile(debugPath, before)) return "cannot write " + path;
      break;
    case DebugFile::kDirectory:
      path = dir;
      break;
    case DebugFile::kMissingDirectory:
      path = dir + "/missing/debug";
      break;
    case DebugFile::kFull:
      path = "/dev/full";
      break;
  }
  setVariable(kDebugVariable,
              debugFile == DebugFile::kUnset ? nullptr : path.c_str());
  setVariable(kActiveHelpVariable, kActiveHelpValues[(settings >> 4) & 3]);
  setVariable(kGlobalActiveHelpVariable,
              kGlobalActiveHelpValues[(settings >> 6) & 3]);
  const Run run = runRequest(commandWord, words);
  setVariable(kDebugVariable, nullptr);
  setVariable(kActiveHelpVariable, nullptr);
  setVariable(kGlobalActiveHelpVariable, nullptr);

  if (debugFile == DebugFile::kFull && !answer.errorLine.empty()) {
    // The failed debug write ends the request before anything else.
    if (run.status != 1 || run.captured.out != "" ||
        run.captured.err !=
            "Error: write /dev/full: no space left on device\n" ||
        run.captured.otherWrites != 1) {
      return "a failed debug write did not end the request" + describe(run);
    }
    return "";
  }
  Run expected = reference;
  const bool opens =
      debugFile == DebugFile::kFresh || debugFile == DebugFile::kExisting;
  if (!opens) expected.captured.otherWrites = 0;
  if (!sameRun(run, expected)) {
    return "the settings changed the answer from" + describe(reference) +
           " to" + describe(run);
  }
  if (debugFile == DebugFile::kFresh || debugFile == DebugFile::kExisting) {
    return checkDebugFile(debugPath, before, answer.errorLine, run);
  }
  struct stat info;
  if (::stat((dir + "/missing").c_str(), &info) == 0) {
    return "a debug file's missing directory was made";
  }
  return "";
}

void AbortOnViolation(std::string_view violation) {
  if (violation.empty()) return;
  (void)sys::Write(sys::kStderr,
                   "property violated: " + std::string(violation) + "\n");
  std::abort();
}

}  // namespace fuzz
