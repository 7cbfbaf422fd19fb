#ifndef KAVROLIN_CLI_COMMAND_H_
#define KAVROLIN_CLI_COMMAND_H_

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The kinds of value a flag can hold. Every flag of this program is boolean.
enum class FlagKind { kBool };

// One record of a command's flag table.
struct Flag {
  std::string name;       // long name, unique in its table
  char shorthand = '\0';  // '\0': none (an argument never holds a NUL byte)
  FlagKind kind = FlagKind::kBool;
  bool value = false;        // current value
  std::string defaultValue;  // text form of the default, recorded at definition
  std::string bareValue;     // the value taken when given without "="
  bool changed = false;      // set by the first assignment on the command line
  std::string usage;
  bool hidden = false;

  // Returns how the flag is named in messages and help listings:
  // "-t, --toggle", or "--name" for a flag without a shorthand.
  std::string Label() const;
};

// A command's flag table: records looked up by exact long name or shorthand.
class FlagSet {
 public:
  // Enters a boolean flag with default `defaultValue` and bare value "true".
  // REQUIRES: no flag named `name` is in the table yet.
  Flag& AddBool(std::string name, char shorthand, bool defaultValue,
                std::string usage);

  // Returns the flag with that long name or shorthand, or nullptr.
  Flag* Lookup(std::string_view name);
  const Flag* Lookup(std::string_view name) const;
  Flag* LookupShorthand(char shorthand);
  const Flag* LookupShorthand(char shorthand) const;

  // Returns the flags that are not hidden, in ascending byte order of their
  // long names, as help listings and completion candidates show them.
  std::vector<const Flag*> VisibleByName() const;

  // The flags in the order they were entered.
  const std::vector<Flag>& flags() const { return flags_; }
  std::vector<Flag>& flags() { return flags_; }

 private:
  std::vector<Flag> flags_;
};

struct Command;

// A command's action: receives the command and the positional arguments.
using Action = void (*)(Command& command,
                        const std::vector<std::string>& positional);

// The record of a command: its settings and its flag table.
struct Command {
  std::string use;  // use word; the name is its text up to the first space
  std::string shortDescription;
  std::string longDescription;
  std::vector<std::string> aliases;
  bool disableFlagsInUseLine = false;
  Action action = nullptr;
  FlagSet flags;
  // The command this one is a sub-command of, or nullptr for a root command.
  // Its name goes in front of this command's use word in the usage text.
  const Command* parent = nullptr;

  // Returns the use word up to its first space.
  std::string_view Name() const;
};

// Enters the boolean flag `help` ("help for " and the command's name) into
// the flag table of `command` unless a flag of that name is there already.
// It gets the shorthand h unless another flag has it.
void AddHelpFlag(Command& command);

}  // namespace cli

#endif  // KAVROLIN_CLI_COMMAND_H_
