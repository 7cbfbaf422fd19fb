// The checks of the completion target: a request's answer fits its words,
// the debug file gets exactly the error line, and the environment changes
// only what it is meant to.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/checks.h"
#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/in_process.h"
#include "tests/support/scratch_dir.h"

namespace fuzz {

namespace {

using testsupport::InProcessRun;

constexpr std::string_view kDebugErrorPrefix = expected::kDebugErrorPrefix;

// Empty words keep their separators: a, "" and b give "a  b" with two spaces, and an empty range
// gives "".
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
  // The list must not be empty; CheckCompletion calls this for requests with words only. The last
  // word is the one being completed, and the view points into the list.
  std::string_view current = words.back();
  const Args preceding(words.begin(), words.end() - 1);
  // "--=VALUE" names no flag; VALUE may stand in the current word's place.
  const bool emptyName = current.starts_with("--=");
  // For "--=--t" this leaves "--t", and the candidates and the error line are judged against that.
  if (emptyName) current.remove_prefix(3);
  const Args flags = FlagArgs(preceding);
  // FlagArgs stops at the first "--", so a shorter result means that one stands among the
  // preceding words.
  const bool doubleDash = flags.size() < preceding.size();
  // Exact spellings count here; a form such as "--toggle=true" puts no demand on the candidates.
  const auto given = [&](std::string_view a, std::string_view b) {
    return std::find(flags.begin(), flags.end(), a) != flags.end() ||
           std::find(flags.begin(), flags.end(), b) != flags.end();
  };

  for (std::string_view candidate : answer.candidates) {
    // A tab separates a flag from its description, so its presence must agree with the command
    // word in use.
    if (withDescriptions != (candidate.find('\t') != std::string_view::npos)) {
      return "the command word asks for the other candidate form";
    }
    // An empty current word allows no candidate at all. The test for it is needed because every
    // string starts with an empty one.
    if (current.empty() || !candidate.starts_with(current)) {
      return "candidate " + Shown(candidate) + " does not begin with " +
             Shown(current);
    }
    if (doubleDash) return "a candidate after \"--\"";
    if (given("-h", "--help")) return "a candidate after help was given";
    if (given("-t", "--toggle") &&
        (candidate.starts_with("-t") || candidate.starts_with("--toggle"))) {
      return "toggle offered after it was given";
    }
  }

  // The rules above apply per candidate, so an answer with neither candidates nor an error line
  // passes.
  if (answer.errorLine.empty()) return "";
  std::string_view message = answer.errorLine;
  // ReadAnswer has already required this prefix and the final line feed, so both can be cut off
  // without another test.
  message.remove_prefix(kDebugErrorPrefix.size());
  message.remove_suffix(1);
  constexpr std::string_view kParsePrefix = expected::kCompletionParseMessage;
  if (message.starts_with(kParsePrefix)) {
    message.remove_prefix(kParsePrefix.size());
    // The whole joined text is matched instead of searching for "]: ", since a word may itself
    // contain those bytes. For the words --x and y the expected start is "--x y]: ".
    const std::string all = joined(preceding.begin(), preceding.end()) + "]: ";
    if (message.starts_with(all) &&
        StartsWithParseMessage(message.substr(all.size()))) {
      return "";
    }
    // A flag word before "--=VALUE" stays out of the parse.
    if (emptyName && !preceding.empty()) {
      // With the preceding words a and --toggle and the current word "--=v", the report may name
      // just a. The emptiness test above is what makes end() - 1 valid.
      const std::string others =
          joined(preceding.begin(), preceding.end() - 1) + "]: ";
      if (message.starts_with(others) &&
          StartsWithParseMessage(message.substr(others.size()))) {
        return "";
      }
    }
    return "the parse error names other words or no parse message";
  }
  constexpr std::string_view kFlagPrefix = expected::kUnsupportedFlagMessage;
  if (message.starts_with(kFlagPrefix) && message.ends_with('\'')) {
    // The name is what stands between the fixed text and the closing quote.
    const std::string_view name = message.substr(
        kFlagPrefix.size(), message.size() - kFlagPrefix.size() - 1);
    const size_t equals = current.find('=');
    if (doubleDash) return "an unknown flag is reported after \"--\"";
    // Only a word that is "--=" again after its "--=" names the empty flag.
    if (!current.starts_with('-') || equals == std::string_view::npos ||
        (name.empty() && !current.starts_with("--=")) ||
        !current.substr(0, equals).ends_with(name)) {
      return "the unknown flag " + Shown(name) +
             " is not before the \"=\" of the current word";
    }
    return "";
  }
  return "unknown error line " + Shown(answer.errorLine);
}

// What the settings byte makes of BASH_COMP_DEBUG_FILE.
enum class DebugFile {
  kUnset,
  kEmpty,
  kFresh,
  kExisting,
  kDirectory,
  kMissingDirectory,
  kFull,
};

// Three bits of the settings byte index this table, so it needs eight entries; kFresh stands twice
// to fill it.
constexpr DebugFile kDebugFiles[8] = {
    DebugFile::kUnset,    DebugFile::kEmpty,     DebugFile::kFresh,
    DebugFile::kExisting, DebugFile::kDirectory, DebugFile::kMissingDirectory,
    DebugFile::kFull,     DebugFile::kFresh,
};

// What the settings byte makes of KAVROLIN_ACTIVE_HELP and
// COMPLETION_ACTIVE_HELP; nullptr unsets the variable.
constexpr const char* kActiveHelpValues[4] = {nullptr, "0", "1", ""};
// Whichever values are picked, the second run must answer as the reference run does, so a value
// added here must be one that leaves the answer alone.
constexpr const char* kGlobalActiveHelpValues[4] = {nullptr, "0", "1", "0 "};

// What an existing debug file holds before the request.
constexpr std::string_view kEarlierLines = "an earlier line\n";

// The directory of this process for debug files, removed at exit.
const testsupport::ScratchDir& scratch() {
  // Created at the first call and shared by all inputs of the process, so file names repeat and
  // CheckCompletion has to remove the debug file before each run.
  static const testsupport::ScratchDir dir;
  return dir;
}

// The run reads the environment as it stands, so SetCompletionVariables has to be called first.
InProcessRun runRequest(const std::string& commandWord, const Args& words) {
  Args args = {commandWord};
  args.insert(args.end(), words.begin(), words.end());
  return testsupport::RunInProcess(std::move(args));
}

// Checks the debug file after a run: it holds `before` and then exactly the
// error line of the run, or does not exist when neither is there.
std::string checkDebugFile(const std::string& path, std::string_view before,
                           std::string_view errorLine,
                           const InProcessRun& run) {
  std::string bytes;
  const bool exists = testsupport::ReadWholeFile(path, bytes);
  const std::string wanted = std::string(before) + std::string(errorLine);
  // When nothing is wanted the file must not exist, so even an empty file made by the run is a
  // violation. Otherwise the bytes must match exactly, which also shows that earlier lines were
  // kept.
  if (wanted.empty() ? exists : bytes != wanted) {
    return "the debug file holds " + (exists ? Shown(bytes) : "nothing") +
           ", not " + Shown(wanted) + Describe(run);
  }
  // An error line takes one write. The earlier lines do not count, because they were put there
  // before the run.
  const int debugWrites = errorLine.empty() ? 0 : 1;
  if (run.otherWrites != debugWrites) {
    return "the debug file got " + std::to_string(run.otherWrites) + " writes";
  }
  return "";
}

}  // namespace

// Candidates are appended and nothing is cleared, so the caller passes a new Answer. After a
// violation it may be filled in part and should not be used.
std::string ReadAnswer(const InProcessRun& run, Answer& answer) {
  std::string_view out = run.out;
  if (run.outWrites != 1) return "the answer takes more than one write";
  if (!out.ends_with(":0\n") && !out.ends_with(":4\n")) {
    return "the answer does not end with the directive line :0 or :4";
  }
  // In an ending ":4\n" the digit is the second byte from the end, and '4' - '0' gives 4; the
  // three bytes are then dropped.
  answer.directive = out[out.size() - 2] - '0';
  out.remove_suffix(3);
  // This refuses "x:0\n", and it also ensures that the loop below finds a line feed for each line
  // it takes.
  if (!out.empty() && !out.ends_with('\n')) {
    return "the directive line does not start a line";
  }
  size_t next = 0;  // index into kFlagCandidates
  int withTab = -1;
  while (!out.empty()) {
    const size_t end = out.find('\n');
    const std::string_view line = out.substr(0, end);
    out.remove_prefix(end + 1);
    bool known = false;
    // The index never goes back, which enforces order and refuses repeats in one pass: after a
    // match at entry 2 the search resumes at 3. Entries passed over are candidates that were left
    // out, which is allowed.
    for (; next < std::size(expected::kFlagCandidates); ++next) {
      const std::string_view full = expected::kFlagCandidates[next];
      const std::string_view bare = full.substr(0, full.find('\t'));
      if (line == full || line == bare) {
        const int tab = line == full ? 1 : 0;
        // The first candidate fixes the form, as withTab is -1 until then, and later ones must
        // agree with it.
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
      return "unknown, repeated or misordered candidate " + Shown(line);
    }
    answer.candidates.push_back(line);
  }

  const std::string_view closing = answer.directive == 0
                                       ? expected::kClosingDefault
                                       : expected::kClosingNoFileComp;
  std::string_view err = run.err;
  if (!err.ends_with(closing)) {
    return "standard error does not end with the closing line for :" +
           std::to_string(answer.directive);
  }
  err.remove_suffix(closing.size());
  // Whatever stands before the closing line is taken as the error line; its form is tested below,
  // after the write count.
  answer.errorLine = err;
  const int errWrites = err.empty() ? 1 : 2;
  if (run.errWrites != errWrites) {
    return "standard error takes " + std::to_string(run.errWrites) +
           " writes, not " + std::to_string(errWrites);
  }
  if (!err.empty()) {
    if (!err.starts_with(kDebugErrorPrefix) || !err.ends_with('\n')) {
      return "the line before the closing line is no error line";
    }
    // An error line goes only with an empty list and directive 0.
    if (!answer.candidates.empty() || answer.directive != 0) {
      return "an error line comes with candidates or directive 4";
    }
  }
  // The reverse is allowed: directive 4 may come without candidates.
  if (!answer.candidates.empty() && answer.directive != 4) {
    return "candidates come without directive 4";
  }
  return "";
}

std::string CheckCompletion(std::string_view input) {
  const std::string& dir = scratch().path();
  // Bit 0 picks the command word, bits 1 to 3 the debug file, bits 4 and 5 and bits 6 and 7 the
  // two help variables. The byte 0x2D gives __completeNoDesc, index 6 (kFull), "1" and unset. The
  // unsigned type keeps the shifts from seeing a negative value.
  const unsigned char settings =
      input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  if (!input.empty()) input.remove_prefix(1);
  const std::string commandWord =
      (settings & 1) != 0 ? "__completeNoDesc" : "__complete";
  const DebugFile debugFile = kDebugFiles[(settings >> 1) & 7];
  const Args words = SplitArguments(input);
  const std::string debugPath = dir + "/debug";
  BannerOutput();  // before any capture

  // The reference run: a fresh debug file, no active-help setting.
  ::unlink(debugPath.c_str());
  // The file was removed just above because an earlier input may have left lines at the same path.
  SetCompletionVariables(debugPath.c_str(), nullptr, nullptr);
  const InProcessRun reference = runRequest(commandWord, words);
  Answer answer;
  if (words.empty()) {
    // Here answer keeps its defaults, so the debug file check below demands that no file was made
    // and nothing was written to another descriptor.
    if (reference.status != 1 || reference.out != "" ||
        reference.err != expected::kHiddenCompleteReport) {
      return "a request without words did not report the hidden command" +
             Describe(reference);
    }
  } else {
    std::string violation = ReadAnswer(reference, answer);
    if (violation.empty()) {
      violation = checkAgainstWords(answer, words, settings % 2 == 0);
    }
    // ReadAnswer does not look at the exit status, so it is tested here.
    if (violation.empty() && reference.status != 0) {
      violation = "a request with words failed";
    }
    if (!violation.empty()) return violation + Describe(reference);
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
      // The path is "" for kUnset too; the null pointer passed for that case is what tells the two
      // apart.
      path = "";
      break;
    case DebugFile::kFresh:
      path = debugPath;
      break;
    case DebugFile::kExisting:
      path = debugPath;
      before = kEarlierLines;
      // This writes the file that debugPath names, so the run must add to its contents and not
      // replace them.
      scratch().WriteFile("debug", before);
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
  SetCompletionVariables(
      debugFile == DebugFile::kUnset ? nullptr : path.c_str(),
      kActiveHelpValues[(settings >> 4) & 3],
      kGlobalActiveHelpValues[(settings >> 6) & 3]);
  const InProcessRun run = runRequest(commandWord, words);
  // Cleared before the verdicts below, so that whichever return is taken leaves no setting behind
  // for the next input.
  SetCompletionVariables(nullptr, nullptr, nullptr);

  // Writing to /dev/full fails for lack of space, but that matters only when there is an error
  // line to write. Without one, the run is compared with the reference like the rest. The failed
  // attempt still counts as one write.
  if (debugFile == DebugFile::kFull && !answer.errorLine.empty()) {
    // The failed debug write ends the request before anything else.
    if (run.status != 1 || run.out != "" ||
        run.err != std::string(expected::kErrorPrefix) +
                       "write /dev/full: no space left on device\n" ||
        run.otherWrites != 1) {
      return "a failed debug write did not end the request" + Describe(run);
    }
    return "";
  }
  InProcessRun wanted = reference;
  const bool opens =
      debugFile == DebugFile::kFresh || debugFile == DebugFile::kExisting;
  // The reference run wrote its error line, if it had one, to a real file. Settings that open no
  // file must give the same answer with no such write, so just this count is changed.
  if (!opens) wanted.otherWrites = 0;
  if (!SameRun(run, wanted)) {
    return "the settings changed the answer from" + Describe(reference) +
           " to" + Describe(run);
  }
  if (opens) return checkDebugFile(debugPath, before, answer.errorLine, run);
  struct stat info;
  // The scratch directory is kept between inputs, so a directory made here would remain and be
  // reported.
  if (::stat((dir + "/missing").c_str(), &info) == 0) {
    return "a debug file's missing directory was made";
  }
  return "";
}

}  // namespace fuzz
