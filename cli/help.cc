#include "cli/help.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "internal/sys/error.h"
#include "internal/sys/write.h"
#include "internal/text/utf8.h"

namespace cli {

namespace {

// Returns the name column of `flag`: "  -t, --toggle", or "      --name"
// for a flag without a shorthand, so that the long names line up. A boolean
// flag shows no value word.
std::string nameColumn(const Flag& flag) {
  std::string column = flag.shorthand != '\0' ? "  " : "      ";
  column += flag.Label();
  return column;
}

// Returns the invocation line: the parent's name and a blank, the use word,
// and " [flags]" where it belongs.
std::string invocationLine(const Command& command, bool hasVisibleFlags) {
  std::string line;
  if (command.parent != nullptr) {
    line += command.parent->Name();
    line += ' ';
  }
  line += command.use;
  if (hasVisibleFlags && !command.disableFlagsInUseLine &&
      command.use.find("[flags]") == std::string::npos) {
    line += " [flags]";
  }
  return line;
}

}  // namespace

std::string FlagListing(const FlagSet& flags) {
  const std::vector<const Flag*> visible = flags.VisibleByName();
  std::vector<std::string> columns;
  size_t width = 0;
  for (const Flag* flag : visible) {
    columns.push_back(nameColumn(*flag));
    width = std::max(width, columns.back().size());
  }
  // Every usage text starts three bytes past the longest name column.
  const size_t usageColumn = width + 3;
  std::string continuation(usageColumn + 1, ' ');
  continuation[0] = '\n';
  std::string listing;
  for (size_t i = 0; i < visible.size(); ++i) {
    const Flag& flag = *visible[i];
    listing += columns[i];
    listing.append(usageColumn - columns[i].size(), ' ');
    for (char c : flag.usage) {
      if (c == '\n') {
        listing += continuation;
      } else {
        listing += c;
      }
    }
    if (flag.kind == FlagKind::kBool && flag.defaultValue == "true") {
      listing += " (default true)";
    }
    listing += '\n';
  }
  return listing;
}

std::string UsageText(const Command& command) {
  const std::string listing = FlagListing(command.flags);
  std::string usage = "Usage:\n  ";
  usage += invocationLine(command, !listing.empty());
  usage += '\n';
  if (!command.aliases.empty()) {
    usage += "\nAliases:\n  ";
    usage += command.Name();
    for (const std::string& alias : command.aliases) {
      usage += ", ";
      usage += alias;
    }
    usage += '\n';
  }
  if (!listing.empty()) {
    usage += "\nFlags:\n";
    usage += text::TrimTrailingWhiteSpace(listing);
    usage += '\n';
  }
  return usage;
}

void PrintHelp(const Command& command) {
  const std::string& description = command.longDescription.empty()
                                       ? command.shortDescription
                                       : command.longDescription;
  std::vector<std::string_view> pieces;
  if (!description.empty()) {
    pieces.push_back(text::TrimTrailingWhiteSpace(description));
    pieces.push_back("\n\n");
  }
  const std::string usage = UsageText(command);
  pieces.push_back(usage);
  // Telling a failed write allocates nothing (Write sets its room aside
  // first), so running out of memory cannot replace the report or change
  // the status.
  sys::Error error = sys::Write(sys::kStdout, pieces, 1);
  if (!error.ok()) sys::ReportWriteError(error, "");
}

}  // namespace cli
