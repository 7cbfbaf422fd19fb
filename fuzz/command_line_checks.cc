// The checks of the command-line target: every argument list ends in exactly
// one outcome, and the toggle flag and positional arguments change nothing.

#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "tests/support/expected_output.h"
#include "tests/support/in_process.h"

namespace fuzz {

namespace {

using testsupport::InProcessRun;
using testsupport::RunInProcess;

constexpr std::string_view kErrorPrefix = expected::kErrorPrefix;
constexpr std::string_view kUsage = expected::kUsage;
constexpr std::string_view kHelp = expected::kHelp;
constexpr std::string_view kHiddenReport = expected::kHiddenCompleteReport;

// Checks that an error report's message fits the arguments.
std::string checkErrorMessage(std::string_view message, const Args& args) {
  // An error can be justified only by an argument before the first "--", so the later ones are
  // left out of each search below.
  const Args flags = FlagArgs(args);
  const auto anyArg = [&](auto&& predicate) {
    return std::any_of(flags.begin(), flags.end(), predicate);
  };
  constexpr std::string_view kSyntax = expected::kBadSyntaxMessage;
  constexpr std::string_view kUnknown = expected::kUnknownFlagMessage;
  constexpr std::string_view kShorthand = expected::kUnknownShorthandMessage;
  constexpr std::string_view kInvalid = expected::kInvalidArgumentMessage;
  if (message.starts_with(kSyntax)) {
    const std::string_view arg = message.substr(kSyntax.size());
    // This message quotes the whole argument, value included, so it is compared for equality and
    // not by its name alone.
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
          // For the name "foo", "--foo" fits by its length and "--foo=1" by the '=' at index 5,
          // while "--foobar" has 'b' there and does not. The prefix tests ensure that a longer
          // argument has a byte at that index.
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
      // A lone "-" and words that start with "--" are no shorthand groups.
      if (a.size() < 2 || a[0] != '-' || a[1] == '-') return false;
      for (size_t k = 1; k < a.size(); ++k) {
        const std::string_view rest = a.substr(k);
        // Known letters are passed over, so the first other byte decides for this group. In "-tx"
        // that is x at k = 2 and the tail is " in -x"; a group such as "-th" reaches the end and
        // fits nothing.
        if (rest[0] == 't' || rest[0] == 'h') continue;
        const std::string tail = " in -" + std::string(rest);
        // The length test keeps the prefix and the tail from overlapping; without it the unsigned
        // subtraction below could wrap.
        if (message.size() < kShorthand.size() + tail.size() ||
            !message.ends_with(tail)) {
          return false;
        }
        const std::string_view quoted =
            message.substr(kShorthand.size(),
                           message.size() - kShorthand.size() - tail.size());
        // Three bytes are the least that can be two quotes with something between them.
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
      // The searched text begins with the closing quote of the value, so the value ends at index
      // at + 1. For the value "x" this takes three bytes, both quotes included, and the same three
      // must follow the searched text.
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
std::string classify(const InProcessRun& run, const Args& args,
                     Outcome& outcome) {
  // The debug file variable is unset for these runs, so no descriptor besides the two standard
  // ones has a reason to be written.
  if (run.otherWrites != 0) return "wrote to a descriptor other than 1 and 2";
  const std::string& banner = BannerOutput();
  // An empty banner is expected to cause no write at all, hence the count of 0 in that case.
  const bool isBanner = run.actionRan && run.out == banner && run.err.empty() &&
                        run.status == 0 &&
                        run.outWrites == (banner.empty() ? 0 : 1) &&
                        run.errWrites == 0;
  const bool isHelp = !run.actionRan && run.out == kHelp && run.err.empty() &&
                      run.status == 0 && run.outWrites == 3 &&
                      run.errWrites == 0;
  // An error report: "Error: ", the message, a line feed, the usage text and
  // one more line feed, in one write.
  const size_t frame = kErrorPrefix.size() + 1 + kUsage.size() + 1;
  // The size test comes first because prefix and ending could otherwise share bytes in a short
  // text, and the message length taken below, size less frame, would wrap.
  const bool isError =
      !run.actionRan && run.out.empty() && run.status == 1 &&
      run.outWrites == 0 && run.errWrites == 1 && run.err.size() >= frame &&
      run.err.starts_with(kErrorPrefix) &&
      run.err.ends_with("\n" + std::string(kUsage) + "\n") &&
      StartsWithParseMessage(run.err.substr(kErrorPrefix.size()));
  // The command word is looked for at every position, as flags may stand before it.
  const bool isCommandWord =
      std::find(args.begin(), args.end(), "__complete") != args.end() ||
      std::find(args.begin(), args.end(), "__completeNoDesc") != args.end();
  Answer answer;
  // Two forms count as completion: the hidden command's report with status 1, or an answer with
  // status 0 that ReadAnswer accepts. Its parts are not needed here, just the verdict.
  const bool isCompletion =
      !run.actionRan &&
      ((run.status == 1 && run.out.empty() && run.err == kHiddenReport &&
        run.outWrites == 0 && run.errWrites == 1) ||
       (run.status == 0 && ReadAnswer(run, answer).empty()));
  // The flags add up as 0 or 1, so a run that fits no outcome and a run that fits two are both
  // violations.
  const int outcomes = isBanner + isHelp + isError + isCompletion;
  if (outcomes != 1) {
    return "ends in " + std::to_string(outcomes) + " of the four outcomes" +
           Describe(run);
  }
  if (isBanner) outcome = Outcome::kBanner;
  if (isHelp) outcome = Outcome::kHelp;
  if (isError) {
    outcome = Outcome::kError;
    // The frame is the prefix, the line feed, the usage text and the last line feed, so taking it
    // off the total leaves the message's own length.
    const std::string_view message = std::string_view(run.err).substr(
        kErrorPrefix.size(), run.err.size() - frame);
    std::string violation = checkErrorMessage(message, args);
    if (!violation.empty()) return violation + Describe(run);
  }
  if (isCompletion) {
    outcome = Outcome::kCompletion;
    // After this test a list of one argument must be the command word itself, which is why the
    // size test below is enough to show that no words were given.
    if (!isCommandWord) return "a completion answer without a command word";
    // The hidden command's report is for a request without words.
    if (run.status == 1 && args.size() != 1) {
      return "the report for a request without words, after words" +
             Describe(run);
    }
  }
  return "";
}

}  // namespace

std::string CheckCommandLine(std::string_view input) {
  // Variables inherited from the caller could change the outcome or add debug writes, so they are
  // cleared before the first of the three runs.
  SetCompletionVariables(nullptr, nullptr, nullptr);
  BannerOutput();  // before any capture
  const Args args = SplitArguments(input);
  const InProcessRun run = RunInProcess(args);
  Outcome outcome = Outcome::kBanner;  // set by classify when it returns ""
  std::string violation = classify(run, args, outcome);
  if (!violation.empty()) return violation;
  // In a completion request a trailing "x" would become the current word and could rightly change
  // the answer, so the reruns are for the other three outcomes.
  if (outcome == Outcome::kCompletion) return "";

  // Toggle changes nothing, and positional arguments are ignored.
  Args toggled = {"--toggle"};
  // The flag goes in front so that a "--" among the arguments cannot turn it into a positional
  // one.
  toggled.insert(toggled.end(), args.begin(), args.end());
  const InProcessRun toggledRun = RunInProcess(toggled);
  if (!SameRun(toggledRun, run)) {
    return "a leading --toggle changed the run" + Describe(run) + " into" +
           Describe(toggledRun);
  }
  Args extended = args;
  extended.push_back("x");
  const InProcessRun extendedRun = RunInProcess(extended);
  // Both reruns are compared with the first run, including its write counts, so an error report
  // must also keep its exact text.
  if (!SameRun(extendedRun, run)) {
    return "a trailing positional argument changed the run" + Describe(run) +
           " into" + Describe(extendedRun);
  }
  return "";
}

}  // namespace fuzz
