/*
 * Builds and searches a command's flag table, a vector scanned in entry order. Lookups hand out
 * pointers into that vector and AddBool a reference, so entering another flag can leave them
 * dangling. AddHelpFlag checks both lookups before it adds anything, so a command's own flags must
 * be entered first.
 */
#include "cli/command.h"

#include <algorithm>
#include <string>
#include <utility>

namespace cli {

std::string Flag::Label() const {
  std::string label;
  if (shorthand != '\0') {
    label += '-';
    label += shorthand;
    label += ", ";
  }
  label += "--";
  label += name;
  return label;
}

Flag& FlagSet::AddBool(std::string name, char shorthand, bool defaultValue,
                       std::string usage) {
  Flag flag;
  flag.name = std::move(name);
  flag.shorthand = shorthand;
  flag.kind = FlagKind::kBool;
  flag.value = defaultValue;
  flag.defaultValue = defaultValue ? "true" : "false";
  flag.bareValue = "true";
  flag.usage = std::move(usage);
  flags_.push_back(std::move(flag));
  return flags_.back();
}

Flag* FlagSet::Lookup(std::string_view name) {
  for (Flag& flag : flags_) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

const Flag* FlagSet::Lookup(std::string_view name) const {
  // The cast is sound because the other overload only reads the table.
  return const_cast<FlagSet*>(this)->Lookup(name);
}

Flag* FlagSet::LookupShorthand(char shorthand) {
  // Flags without a shorthand store '\0', so the loop would otherwise return the first of them.
  if (shorthand == '\0') return nullptr;
  for (Flag& flag : flags_) {
    if (flag.shorthand == shorthand) return &flag;
  }
  return nullptr;
}

const Flag* FlagSet::LookupShorthand(char shorthand) const {
  return const_cast<FlagSet*>(this)->LookupShorthand(shorthand);
}

std::vector<const Flag*> FlagSet::VisibleByName() const {
  std::vector<const Flag*> visible;
  for (const Flag& flag : flags_) {
    if (!flag.hidden) visible.push_back(&flag);
  }
  // std::string compares its chars as unsigned bytes.
  std::sort(visible.begin(), visible.end(),
            [](const Flag* a, const Flag* b) { return a->name < b->name; });
  return visible;
}

std::string_view Command::Name() const {
  std::string_view useView = use;
  // Without a space, find gives npos and the whole word is kept; "__complete [command-line]" gives
  // "__complete". The view points into `use`.
  return useView.substr(0, useView.find(' '));
}

void AddHelpFlag(Command& command) {
  // Makes repeated calls harmless.
  if (command.flags.Lookup("help") != nullptr) return;
  const char shorthand =
      command.flags.LookupShorthand('h') == nullptr ? 'h' : '\0';
  command.flags.AddBool("help", shorthand, false,
                        "help for " + std::string(command.Name()));
}

}  // namespace cli
