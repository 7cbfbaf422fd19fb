/*
 * Checks the command-line parser from its smallest part upwards: the texts a boolean flag accepts,
 * whole argument lists that parse or fail, and the scan that finds the command word before any
 * parse. Each test walks a table of cases and compares values, positions and exact error messages.
 * The parse tests need a new flag table for each case, because parsing records its results in the
 * table itself.
 */
#include "cli/parse.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "gtest/gtest.h"
#include "tests/support/trace.h"

namespace {

using Args = std::vector<std::string>;

// The root command's table as it is after the help flag is entered.
cli::FlagSet rootFlags() {
  // Both defaults are false, so an expected true proves an assignment, while an assigned false
  // shows only in the changed marker.
  cli::FlagSet flags;
  flags.AddBool("toggle", 't', false, "Help message for toggle");
  flags.AddBool("help", 'h', false, "help for kavrolin");
  return flags;
}

TEST(ParseBool, AcceptsExactlyTheTwelveTexts) {
  for (const char* text : {"1", "t", "T", "true", "TRUE", "True"}) {
    SCOPED_TRACE(text);
    auto [value, error] = cli::ParseBool(text);
    EXPECT_TRUE(error.ok());
    EXPECT_TRUE(value);
  }
  for (const char* text : {"0", "f", "F", "false", "FALSE", "False"}) {
    SCOPED_TRACE(text);
    auto [value, error] = cli::ParseBool(text);
    EXPECT_TRUE(error.ok());
    EXPECT_FALSE(value);
  }
}

TEST(ParseBool, RejectsEveryOtherTextNamingIt) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The expected messages are raw strings, so their backslashes are literal: the line feed in the
  // text must come back as a backslash and an n, and the byte 0xFF as the four characters \xff.
  const Case cases[] = {
      {"", R"(boolean conversion of "": invalid syntax)"},
      {"yes", R"(boolean conversion of "yes": invalid syntax)"},
      {"no", R"(boolean conversion of "no": invalid syntax)"},
      {"on", R"(boolean conversion of "on": invalid syntax)"},
      {"off", R"(boolean conversion of "off": invalid syntax)"},
      {"tRUE", R"(boolean conversion of "tRUE": invalid syntax)"},
      {" true", R"(boolean conversion of " true": invalid syntax)"},
      {"true\n", R"(boolean conversion of "true\n": invalid syntax)"},
      {"10", R"(boolean conversion of "10": invalid syntax)"},
      {"\xff", R"(boolean conversion of "\xff": invalid syntax)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto [value, error] = cli::ParseBool(c.text);
    EXPECT_TRUE(error.failed);
    EXPECT_EQ(error.message, c.message);
    // A rejected text gives the same false as "0" does, so a caller can tell the two apart only by
    // the error.
    EXPECT_FALSE(value);
  }
}

// Flag values after a successful parse; std::nullopt where the flag was not
// assigned (its changed marker stays false).
struct Values {
  std::optional<bool> toggle;
  std::optional<bool> help;
};

TEST(ParseArguments, AssignsFlagsAndKeepsPositionalArguments) {
  struct Case {
    Args args;
    Args positional;
    // Toggle comes first and help second: {false, {}} is a toggle set to false beside a help flag
    // that was not assigned.
    Values values;
  };
  // A group of shorthands is read letter by letter, and a value belongs to the letter just before
  // the "=": "-ht=0" sets help to true and toggle to false. The rest of a group is also checked
  // for a test runner's option, so "-ttest.v" sets toggle with its first "t" and then drops
  // "test.v".
  const Case cases[] = {
      {{}, {}, {}},
      {{"a", "b", "c"}, {"a", "b", "c"}, {}},
      {{"", "-", "help", "completion"}, {"", "-", "help", "completion"}, {}},
      {{"--toggle"}, {}, {true, {}}},
      {{"-t"}, {}, {true, {}}},
      {{"--toggle=false"}, {}, {false, {}}},
      {{"--toggle=TRUE"}, {}, {true, {}}},
      {{"-t=1"}, {}, {true, {}}},
      {{"-t=0"}, {}, {false, {}}},
      {{"-tt"}, {}, {true, {}}},
      // The last assignment wins.
      {{"--toggle", "--toggle=false"}, {}, {false, {}}},
      {{"-t=0", "-t"}, {}, {true, {}}},
      {{"--help", "--help=false"}, {}, {{}, false}},
      // A flag never takes the next argument as its value.
      {{"--toggle", "false"}, {"false"}, {true, {}}},
      {{"-t", "0"}, {"0"}, {true, {}}},
      {{"-th"}, {}, {true, true}},
      {{"-ht"}, {}, {true, true}},
      {{"-ht=0"}, {}, {false, true}},
      {{"-h=1"}, {}, {{}, true}},
      {{"--help=true"}, {}, {{}, true}},
      {{"x", "--help", "y"}, {"x", "y"}, {{}, true}},
      // "--" ends the flags; everything after it is positional.
      {{"-h", "--", "--bogus"}, {"--bogus"}, {{}, true}},
      {{"--", "-h", "--bogus", "-x", "--"}, {"-h", "--bogus", "-x", "--"}, {}},
      {{"a", "--", ""}, {"a", ""}, {}},
      // Options of test runners are dropped whole.
      {{"-test.v"}, {}, {}},
      {{"-test.count=1", "x"}, {"x"}, {}},
      {{"-ttest.v"}, {}, {true, {}}},
      {{"-httest.=x"}, {}, {true, true}},
      // Values may hold "=", and any bytes stay unchanged in positionals.
      {{"-t=true", "a\nb", "\xff\xfe"}, {"a\nb", "\xff\xfe"}, {true, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::ArgsTrace(c.args));
    // ParseArguments writes value and changed into the table, so a table shared between cases
    // would carry one case's assignments into the next.
    cli::FlagSet flags = rootFlags();
    auto [positional, error] = cli::ParseArguments(flags, c.args);
    // A failure here ends the whole test, not just this case, so the cases after it do not run.
    ASSERT_TRUE(error.ok()) << error.message;
    EXPECT_EQ(positional, c.positional);
    const cli::Flag* toggle = flags.Lookup("toggle");
    const cli::Flag* help = flags.Lookup("help");
    EXPECT_EQ(toggle->changed, c.values.toggle.has_value());
    // A flag that was not assigned must still hold its default, which is false for both.
    EXPECT_EQ(toggle->value, c.values.toggle.value_or(false));
    EXPECT_EQ(help->changed, c.values.help.has_value());
    EXPECT_EQ(help->value, c.values.help.value_or(false));
  }
}

TEST(ParseArguments, StopsAtTheFirstError) {
  struct Case {
    Args args;
    std::string message;
  };
  // An unknown shorthand is reported with what is left of its group: "-tx" has used up the "t" and
  // names "-x", while "-xt" fails at once and names "-xt". An "=" starts a shorthand's value only
  // when text follows it, so "-t=" fails on "=" as a letter, yet "--toggle=" passes an empty value
  // on to the boolean conversion. Shorthands are single bytes: for "-\xc3\xa9" the quoted
  // character is U+00C3, made from the first byte alone, while the rest of the group is printed
  // unchanged.
  const Case cases[] = {
      {{"---"}, "bad flag syntax: ---"},
      {{"---toggle"}, "bad flag syntax: ---toggle"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"--="}, "bad flag syntax: --="},
      {{"--bogus"}, "unknown flag: --bogus"},
      {{"--bogus=1"}, "unknown flag: --bogus"},
      {{"--bogus=a=b"}, "unknown flag: --bogus"},
      {{"--Toggle"}, "unknown flag: --Toggle"},
      {{"--tog"}, "unknown flag: --tog"},
      {{"--toggle_"}, "unknown flag: --toggle_"},
      {{"--version"}, "unknown flag: --version"},
      {{"--t"}, "unknown flag: --t"},
      {{"--to\nggle"}, "unknown flag: --to\nggle"},
      {{"-v"}, "unknown shorthand flag: 'v' in -v"},
      {{"-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"-tx"}, "unknown shorthand flag: 'x' in -x"},
      {{"-xt"}, "unknown shorthand flag: 'x' in -xt"},
      {{"-hx"}, "unknown shorthand flag: 'x' in -x"},
      {{"-t="}, "unknown shorthand flag: '=' in -="},
      {{"-h="}, "unknown shorthand flag: '=' in -="},
      {{"-=t"}, "unknown shorthand flag: '=' in -=t"},
      {{"-tfalse"}, "unknown shorthand flag: 'f' in -false"},
      {{"-test"}, "unknown shorthand flag: 'e' in -est"},
      {{"-T"}, "unknown shorthand flag: 'T' in -T"},
      {{"-\xc3\xa9"}, "unknown shorthand flag: '\xc3\x83' in -\xc3\xa9"},
      {{"-t\n"}, "unknown shorthand flag: '\\n' in -\n"},
      {{"-'"}, "unknown shorthand flag: '\\'' in -'"},
      {{std::string("-\0", 2)},
       std::string("unknown shorthand flag: '\\x00' in -") + '\0'},
      {{"--toggle="},
       "invalid argument \"\" for \"-t, --toggle\" flag: "
       "boolean conversion of \"\": invalid syntax"},
      {{"--toggle=yes"},
       "invalid argument \"yes\" for \"-t, --toggle\" flag: "
       "boolean conversion of \"yes\": invalid syntax"},
      {{"--toggle=true=1"},
       "invalid argument \"true=1\" for \"-t, --toggle\" flag: "
       "boolean conversion of \"true=1\": invalid syntax"},
      {{"--help=maybe"},
       "invalid argument \"maybe\" for \"-h, --help\" flag: "
       "boolean conversion of \"maybe\": invalid syntax"},
      {{"-t=no"},
       "invalid argument \"no\" for \"-t, --toggle\" flag: "
       "boolean conversion of \"no\": invalid syntax"},
      {{"-t==1"},
       "invalid argument \"=1\" for \"-t, --toggle\" flag: "
       "boolean conversion of \"=1\": invalid syntax"},
      {{"--toggle=\"\\\t\xff"},
       "invalid argument \"\\\"\\\\\\t\\xff\" for \"-t, --toggle\" flag: "
       "boolean conversion of \"\\\"\\\\\\t\\xff\": invalid syntax"},
      // The first error ends parsing, whatever follows or went before.
      {{"--help", "--bogus"}, "unknown flag: --bogus"},
      {{"--bogus", "--help"}, "unknown flag: --bogus"},
      {{"a", "-x", "--bogus"}, "unknown shorthand flag: 'x' in -x"},
      {{"--bogus", "--"}, "unknown flag: --bogus"},
      {{"-h", "-t=off"},
       "invalid argument \"off\" for \"-t, --toggle\" flag: "
       "boolean conversion of \"off\": invalid syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::ArgsTrace(c.args));
    cli::FlagSet flags = rootFlags();
    auto [positional, error] = cli::ParseArguments(flags, c.args);
    EXPECT_TRUE(error.failed);
    EXPECT_EQ(error.message, c.message);
    // Positional arguments gathered before the error are not returned: the "a" in front of "-x" is
    // gone too.
    EXPECT_TRUE(positional.empty());
  }
}

TEST(ParseArguments, LooksUpFlagsByTheirExactBytes) {
  // A flag without a shorthand is named by its long name only, and a table
  // without "help" knows no -h.
  cli::FlagSet flags;
  // The '\0' stands for no shorthand, so messages name this flag as "--verbose" alone, without the
  // "-v, " form.
  flags.AddBool("verbose", '\0', false, "");
  auto [positional, error] = cli::ParseArguments(flags, {"--verbose", "-h"});
  EXPECT_EQ(error.message, "unknown shorthand flag: 'h' in -h");
  // An error does not undo earlier assignments: "--verbose" came before the failing "-h" and keeps
  // its value.
  EXPECT_TRUE(flags.Lookup("verbose")->value);

  auto [positional2, error2] = cli::ParseArguments(flags, {"--verbose=x"});
  EXPECT_EQ(error2.message,
            "invalid argument \"x\" for \"--verbose\" flag: "
            "boolean conversion of \"x\": invalid syntax");
}

// The scan runs without parsing, so it has to guess which words are values. A flag that the table
// does not know, written without "=" as a long name or a single letter, is taken to use up the
// next argument, whatever that is.
TEST(FirstCommandWord, SkipsFlagsAndTheValuesItAssumes) {
  // The table as it is before the help flag is entered.
  cli::FlagSet flags;
  flags.AddBool("toggle", 't', false, "Help message for toggle");
  struct Case {
    Args args;
    // The index of the command word in args, or std::nullopt when the scan finds none.
    std::optional<size_t> word;
  };
  // In {"--bogus", "-t", "__complete"} the unknown flag takes "-t" as its value, which leaves
  // index 2. In the same way "--bogus" swallows a "--" after it, so that "--" no longer ends the
  // scan and "word" is still found. A lone "-h" before "__complete" swallows the command word
  // itself. The empty word and "-" are passed over without being taken for a command.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"__complete", "x"}, 0},
      {{"x", "__complete"}, 0},
      {{"-t", "__complete", "x"}, 1},
      {{"--toggle", "-t", "-th", "--toggle=x", "word"}, 4},
      // Without the help flag, -h and --help seem to take a value.
      {{"--help", "x", "__complete"}, 2},
      {{"-h", "x", "__complete", "y"}, 2},
      {{"-h", "__complete"}, std::nullopt},
      {{"--help", "__complete"}, std::nullopt},
      {{"--bogus"}, std::nullopt},
      {{"-x", "a", "b"}, 2},
      {{"--bogus", "-t", "__complete"}, 2},
      {{"--", "__complete"}, std::nullopt},
      {{"--", "x", "__complete"}, std::nullopt},
      {{"-t", "--", "__complete"}, std::nullopt},
      {{"--bogus", "--", "word"}, 2},
      // Words with "=" and longer groups are skipped alone.
      {{"-h=1", "word"}, 1},
      {{"--help=1", "word"}, 1},
      {{"-hx", "word"}, 1},
      {{"-=", "word"}, 1},
      {{"", "-", "word"}, 2},
      {{"---", "value", "word"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::ArgsTrace(c.args));
    EXPECT_EQ(cli::FirstCommandWord(c.args, flags), c.word);
  }
}

}  // namespace
