#include "cli/run.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/complete.h"
#include "cli/help.h"
#include "cli/parse.h"
#include "cli/report.h"
#include "internal/sys/write.h"

namespace cli {

namespace {

// Writes the closing line of a completion request that ends with
// `directive`, if there is memory for it.
void reportCompletionEnd(int directive) {
  try {
    (void)sys::WriteAll(sys::kStderr, CompletionEndLine(directive));
  } catch (const std::exception&) {
    // Everything the request held is freed by now, so this is unlikely;
    // without memory the line is left out.
  }
}

// A failed result for a run that ran out of memory. Its message stays empty,
// since making one could run out of memory again; the report is written.
sys::Error outOfMemory() {
  sys::Error error;
  error.failed = true;
  return error;
}

}  // namespace

void ReportOutOfMemory() {
  // A failed write to standard error is dropped, and makes no message.
  (void)sys::WriteAll(sys::kStderr, "Error: out of memory\n");
}

sys::Error RunCommandLine(Command& root, std::vector<std::string> args) {
  // The completion check runs before the help flag exists, so "-h" and
  // "--help" count here as flags that take a separate value.
  if (const std::optional<size_t> word = FirstCommandWord(args, root.flags)) {
    if (args[*word] == kCompleteWord || args[*word] == kCompleteNoDescWord) {
      std::string commandWord = std::move(args[*word]);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(*word));
      try {
        return AnswerCompletionRequest(root, std::move(args), commandWord);
      } catch (const std::exception&) {
        // Out of memory, or a size beyond what a container holds. The
        // request makes all of its answer before writing any of it, so
        // nothing of it is on standard output or standard error yet; the
        // shell takes the missing directive line for an error.
        ReportOutOfMemory();
        reportCompletionEnd(kDirectiveError);
        return outOfMemory();
      }
    }
  }

  AddHelpFlag(root);
  auto [positional, error] = ParseArguments(root.flags, args);
  // An error wins over a help request wherever it stands.
  if (!error.ok()) {
    ReportError(error.message, root);
    // Moved, not copied: a copy could run out of memory after the report.
    return std::move(error);
  }
  if (root.flags.Lookup("help")->value) {
    // A failed write of the help text is reported by PrintHelp and leaves
    // the request handled.
    PrintHelp(root);
    return {};
  }
  if (root.action != nullptr) root.action(root, positional);
  return {};
}

}  // namespace cli
