#include "cli/parse.h"

#include <utility>

#include "cli/quote.h"

namespace cli {

namespace {

constexpr std::string_view kTrueTexts[] = {"1",    "t",    "T",
                                           "true", "TRUE", "True"};
constexpr std::string_view kFalseTexts[] = {"0",     "f",     "F",
                                            "false", "FALSE", "False"};

// Converts `value` for `flag` and, on success, stores it and marks the flag
// changed.
sys::Error assign(Flag& flag, std::string_view value) {
  // Every flag is boolean, so the boolean conversion is the only one.
  auto [converted, error] = ParseBool(value);
  if (!error.ok()) {
    std::string message = "invalid argument ";
    message += QuoteText(value);
    message += " for ";
    message += QuoteText(flag.Label());
    message += " flag: ";
    message += error.message;
    return sys::Fail(std::move(message));
  }
  flag.value = converted;
  flag.changed = true;
  return {};
}

// Parses the long flag `arg`, which begins with "--" and is longer.
sys::Error parseLongFlag(FlagSet& flags, std::string_view arg) {
  const std::string_view namePart = arg.substr(2);
  if (namePart.front() == '-' || namePart.front() == '=') {
    return sys::Fail("bad flag syntax: " + std::string(arg));
  }
  const size_t equals = namePart.find('=');
  const std::string_view name = namePart.substr(0, equals);
  Flag* flag = flags.Lookup(name);
  if (flag == nullptr) {
    return sys::Fail("unknown flag: --" + std::string(name));
  }
  // A long flag never takes the next argument as its value.
  if (equals == std::string_view::npos) return assign(*flag, flag->bareValue);
  return assign(*flag, namePart.substr(equals + 1));
}

// Parses the flag group `arg`, which begins with "-" and is longer, byte by
// byte.
sys::Error parseFlagGroup(FlagSet& flags, std::string_view arg) {
  const std::string_view group = arg.substr(1);
  size_t pos = 0;
  while (pos < group.size()) {
    const std::string_view rest = group.substr(pos);
    // Test runners pass options such as -test.v; they are dropped whole.
    if (rest.starts_with("test.")) return {};
    Flag* flag = flags.LookupShorthand(rest[0]);
    if (flag == nullptr) {
      std::string message = "unknown shorthand flag: ";
      message += QuoteByte(static_cast<unsigned char>(rest[0]));
      message += " in -";
      message += rest;
      return sys::Fail(std::move(message));
    }
    // "=" takes the rest of the group as the value only when something
    // follows it; a bare "=" is read as the next shorthand.
    if (rest.size() > 2 && rest[1] == '=') return assign(*flag, rest.substr(2));
    sys::Error error = assign(*flag, flag->bareValue);
    if (!error.ok()) return error;
    ++pos;
  }
  return {};
}

// Returns whether the flag word `name` (a long name, or a one-byte
// shorthand when `isShorthand`) names a flag that takes no separate value.
bool hasBareValue(const FlagSet& flags, std::string_view name,
                  bool isShorthand) {
  const Flag* flag =
      isShorthand ? flags.LookupShorthand(name[0]) : flags.Lookup(name);
  return flag != nullptr && !flag->bareValue.empty();
}

}  // namespace

sys::Result<bool> ParseBool(std::string_view text) {
  for (std::string_view accepted : kTrueTexts) {
    if (text == accepted) return {true, {}};
  }
  for (std::string_view accepted : kFalseTexts) {
    if (text == accepted) return {false, {}};
  }
  return {false, sys::Fail("boolean conversion of " + QuoteText(text) +
                           ": invalid syntax")};
}

std::optional<size_t> FirstCommandWord(const std::vector<std::string>& args,
                                       const FlagSet& flags) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") return std::nullopt;
    const bool isLong = arg.starts_with("--");
    const bool isShort = arg.size() == 2 && arg[0] == '-';
    if ((isLong || isShort) && arg.find('=') == std::string_view::npos &&
        !hasBareValue(flags, arg.substr(isLong ? 2 : 1), isShort)) {
      // The flag is assumed to own the next argument as its value. When at
      // most one argument follows, skipping it leaves nothing to scan.
      ++i;
      continue;
    }
    if (!arg.empty() && arg[0] != '-') return i;
  }
  return std::nullopt;
}

sys::Result<std::vector<std::string>> ParseArguments(
    FlagSet& flags, const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") {
      positional.insert(positional.end(),
                        args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                        args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      positional.emplace_back(arg);
      continue;
    }
    sys::Error error =
        arg[1] == '-' ? parseLongFlag(flags, arg) : parseFlagGroup(flags, arg);
    if (!error.ok()) return {{}, std::move(error)};
  }
  return {std::move(positional), {}};
}

}  // namespace cli
