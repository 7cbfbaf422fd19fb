#include "cli/run.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "cli/complete.h"
#include "cli/help.h"
#include "cli/parse.h"
#include "cli/report.h"

namespace cli {

sys::Error RunCommandLine(Command& root, std::vector<std::string> args) {
  // The completion check runs before the help flag exists, so "-h" and
  // "--help" count here as flags that take a separate value.
  if (const std::optional<size_t> word = FirstCommandWord(args, root.flags)) {
    if (args[*word] == kCompleteWord || args[*word] == kCompleteNoDescWord) {
      std::string commandWord = std::move(args[*word]);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(*word));
      return AnswerCompletionRequest(root, std::move(args), commandWord);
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
