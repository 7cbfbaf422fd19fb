/*
 * Turns raw input bytes into argument lists, and finished runs into comparisons and text, for the
 * checks of the separate fuzz targets. A check hands back its finding as a string, and
 * AbortOnViolation ends the process when that string is not empty. The environment and the banner
 * text are process-wide: variables stay as set until the next call, and the banner is kept until
 * exit.
 */
#include "fuzz/checks.h"

#include <stdlib.h>

#include <algorithm>
#include <string>

#include "cli/quote.h"
#include "internal/sys/write.h"
#include "osint/osint.h"
#include "tests/support/expected_output.h"
#include "tests/support/write_seam.h"

namespace fuzz {

std::vector<std::string> SplitArguments(std::string_view input) {
  std::vector<std::string> args;
  while (!input.empty()) {
    // For "a\0\0b" the finds give 1, 0 and npos, so the list is a, an empty argument and b.
    const size_t end = input.find('\0');
    args.emplace_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return args;
}

void AbortOnViolation(std::string_view violation) {
  if (violation.empty()) return;
  (void)sys::Write(sys::kStderr,
                   "property violated: " + std::string(violation) + "\n");
  std::abort();
}

std::string Shown(std::string_view bytes) {
  constexpr size_t kShownBytes = 300;
  // The limit counts raw bytes before quoting, so the quoted text can be longer than 300, and a
  // multi-byte character may be cut.
  std::string text = cli::QuoteText(bytes.substr(0, kShownBytes));
  if (bytes.size() > kShownBytes) text += "...";
  return text;
}

bool SameRun(const testsupport::InProcessRun& a,
             const testsupport::InProcessRun& b) {
  return a.out == b.out && a.err == b.err && a.outWrites == b.outWrites &&
         a.errWrites == b.errWrites && a.otherWrites == b.otherWrites &&
         a.status == b.status && a.actionRan == b.actionRan;
}

std::string Describe(const testsupport::InProcessRun& run) {
  std::string text = " (status ";
  text += run.status == 0 ? "0" : "1";
  text += run.actionRan ? ", action ran" : ", no action";
  text += ", out " + Shown(run.out);
  text += " in " + std::to_string(run.outWrites) + " writes";
  text += ", err " + Shown(run.err);
  text += " in " + std::to_string(run.errWrites) + " writes)";
  return text;
}

const std::string& BannerOutput() {
  // The lambda runs once, and its WriteSeam ends when it returns, before the caller starts a
  // capture of its own.
  static const std::string output = [] {
    testsupport::WriteSeam capture;
    osint::Banner();
    return capture.written().out;
  }();
  return output;
}

void SetCompletionVariables(const char* debugFile, const char* activeHelp,
                            const char* globalActiveHelp) {
  const auto set = [](const char* name, const char* value) {
    // Null and "" differ: null removes the variable, while "" leaves it set to an empty value.
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  };
  set("BASH_COMP_DEBUG_FILE", debugFile);
  set("KAVROLIN_ACTIVE_HELP", activeHelp);
  set("COMPLETION_ACTIVE_HELP", globalActiveHelp);
}

Args FlagArgs(const Args& args) {
  // Without a "--" the find returns the end, so the whole list is copied.
  return Args(args.begin(), std::find(args.begin(), args.end(), "--"));
}

bool StartsWithParseMessage(std::string_view message) {
  // The shorthand's byte and the value stand in quotes.
  const std::string prefixes[] = {
      expected::kBadSyntaxMessage,
      expected::kUnknownFlagMessage,
      std::string(expected::kUnknownShorthandMessage) + "'",
      std::string(expected::kInvalidArgumentMessage) + "\"",
  };
  return std::any_of(
      std::begin(prefixes), std::end(prefixes),
      [&](const std::string& prefix) { return message.starts_with(prefix); });
}

}  // namespace fuzz
