#include "cli/complete.h"

#include <iterator>
#include <string>
#include <vector>

#include "cmd/root.h"
#include "gtest/gtest.h"
#include "tests/support/expected_output.h"

namespace {

using expected::CompletionParseMessage;
using expected::UnsupportedFlagMessage;

TEST(DirectiveText, NamesTheSetBitsInOrder) {
  struct Case {
    int directive;
    std::string text;
  };
  const Case cases[] = {
      {0, "default"},
      {1, "error"},
      {4, "nofilecomp"},
      {6, "nospace, nofilecomp"},
      {63, "error, nospace, nofilecomp, filterfileext, filterdirs, keeporder"},
      {64, "unknown directive 64"},
      {200, "unknown directive 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directive);
    EXPECT_EQ(cli::DirectiveText(c.directive), c.text);
  }
}

// The evaluation of a current word that begins with "--=", whose flag name
// before the "=" is empty.
TEST(CompletionCandidates, EmptyFlagNameBeforeEquals) {
  struct Case {
    std::vector<std::string> preceding;
    std::string currentWord;
    std::vector<std::string> candidates;
    int directive;
    std::string error;
  };
  const std::vector<std::string> allFlags(std::begin(expected::kFlagCandidates),
                                          std::end(expected::kFlagCandidates));
  const Case cases[] = {
      // Without a flag word before it, the text after "=" is completed.
      {{}, "--=-", allFlags, 4, ""},
      {{}, "--=", {}, 0, ""},
      {{}, "--=x", {}, 0, ""},
      {{"foo"}, "--=-", allFlags, 4, ""},
      // A flag word before it names the flag whose value is completed.
      {{"--toggle"}, "--=", {}, 0, ""},
      {{"-t"}, "--=-", {}, 0, ""},
      {{"-h", "-t"}, "--=", {}, 4, ""},
      // ... and is left out of the parse, which still checks the others.
      {{"--bogus", "-t"},
       "--=",
       {},
       0,
       CompletionParseMessage("--bogus", "unknown flag: --bogus")},
      // A flag word that names no flag fails the parse, unless after "--".
      {{"--zz"},
       "--=",
       {},
       0,
       CompletionParseMessage("--zz", "unknown flag: --zz")},
      {{"--", "--zz"}, "--=", {}, 0, ""},
      {{"-h", "--", "--zz"}, "--=", {}, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.preceding) + " " + c.currentWord);
    cli::Command root = cmd::rootCmd();
    cli::Completion completion =
        cli::CompletionCandidates(root, c.currentWord, c.preceding);
    EXPECT_EQ(completion.candidates, c.candidates);
    EXPECT_EQ(completion.directive, c.directive);
    EXPECT_EQ(completion.error.message, c.error);
    EXPECT_EQ(completion.error.ok(), c.error.empty());
  }
}

TEST(CompletionCandidates, FlagNamedBeforeEquals) {
  struct Case {
    std::string currentWord;
    std::string error;
  };
  const Case cases[] = {
      {"--toggle=", ""},
      {"--t=", ""},  // one character: a shorthand
      {"-t=", ""},
      {"-ht=x", ""},  // the character just before "="
      {"--zz=", UnsupportedFlagMessage("zz")},
      {"-x=", UnsupportedFlagMessage("x")},
      {"-t\xc3\xa9=", UnsupportedFlagMessage("\xc3\xa9")},
      {"-=x", UnsupportedFlagMessage("-")},  // nothing between: the "-"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.currentWord);
    cli::Command root = cmd::rootCmd();
    cli::Completion completion =
        cli::CompletionCandidates(root, c.currentWord, {});
    EXPECT_TRUE(completion.candidates.empty());
    EXPECT_EQ(completion.directive, 0);
    EXPECT_EQ(completion.error.message, c.error);
  }
}

}  // namespace
