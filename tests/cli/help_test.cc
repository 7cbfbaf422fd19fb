#include "cli/help.h"

#include <string>

#include "cli/command.h"
#include "cmd/root.h"
#include "gtest/gtest.h"
#include "tests/support/capture.h"
#include "tests/support/expected_output.h"
#include "tests/support/in_process.h"

namespace {

using expected::kUsage;

// The root command as a run sees it once the help flag is entered.
cli::Command runningRoot() {
  cli::Command root = cmd::rootCmd();
  cli::AddHelpFlag(root);
  return root;
}

TEST(UsageText, RootCommandIsFixed) {
  const cli::Command root = runningRoot();
  EXPECT_EQ(cli::UsageText(root), kUsage);
}

TEST(UsageText, ShowsRecordedDefaultsNotCurrentValues) {
  cli::Command root = runningRoot();
  for (cli::Flag& flag : root.flags.flags()) {
    flag.value = true;
    flag.changed = true;
  }
  EXPECT_EQ(cli::UsageText(root), kUsage);
}

// The hidden completion command lives only inside a request, so its usage
// text (the parent's name, the aliases, no flags mark) is checked where a
// request shows it: the report of a request without words.
TEST(UsageText, CompletionCommandHasAliasesAndNoFlagsMark) {
  for (const char* word : {"__complete", "__completeNoDesc"}) {
    SCOPED_TRACE(word);
    const testsupport::InProcessRun run = testsupport::RunInProcess({word});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, expected::kHiddenCompleteReport);
    EXPECT_EQ(run.status, 1);
  }
}

TEST(UsageText, InvocationLineCarriesFlagsMarkOnlyWhereItBelongs) {
  struct Case {
    const char* name;
    std::string use;
    bool visibleFlag;
    std::string usage;
  };
  const Case cases[] = {
      {"no visible flag", "tool", false, "Usage:\n  tool\n"},
      {"mark already in the use word", "tool [flags] FILE", true,
       "Usage:\n  tool [flags] FILE\n\nFlags:\n  -v, --verbose   be loud\n"},
      {"words after the name", "tool FILE", true,
       "Usage:\n  tool FILE [flags]\n\nFlags:\n  -v, --verbose   be loud\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cli::Command command;
    command.use = c.use;
    command.flags.AddBool("verbose", 'v', false, "be loud").hidden =
        !c.visibleFlag;
    EXPECT_EQ(cli::UsageText(command), c.usage);
  }
}

TEST(FlagListing, AlignsSortsAndMarksDefaults) {
  cli::FlagSet flags;
  // Entered out of order: the listing sorts by the long names' bytes, upper
  // case before lower case.
  flags.AddBool("zeta", 'z', true, "last");
  flags.AddBool("alpha", '\0', false, "no shorthand");
  flags.AddBool("Beta", 'B', false, "two\nlines");
  flags.AddBool("secret", 's', false, "never shown").hidden = true;
  EXPECT_EQ(cli::FlagListing(flags),
            "  -B, --Beta    two\n"
            "                lines\n"
            "      --alpha   no shorthand\n"
            "  -z, --zeta    last (default true)\n");
}

TEST(FlagListing, LongestColumnGetsThreeSpaces) {
  const cli::Command root = runningRoot();
  EXPECT_EQ(cli::FlagListing(root.flags), expected::kFlagListing);
  EXPECT_EQ(cli::FlagListing(cli::FlagSet()), "");
}

TEST(PrintHelp, WritesTrimmedDescriptionThenUsage) {
  testsupport::CapturedStreams streams;
  cli::PrintHelp(runningRoot());
  EXPECT_EQ(streams.out(), expected::kHelp);
  EXPECT_EQ(streams.err(), "");
}

TEST(PrintHelp, TrimsUnicodeWhiteSpaceAndFallsBackToShortDescription) {
  struct Case {
    const char* name;
    std::string longDescription;
    std::string shortDescription;
    std::string out;
  };
  const Case cases[] = {
      // Tab, line feed, no-break space, ideographic space, U+2028; inner
      // line ends keep their blanks.
      {"trailing white space", "one \ntwo\t\n\xc2\xa0\xe3\x80\x80\xe2\x80\xa8",
       "short", "one \ntwo\n\nUsage:\n  tool\n"},
      {"a zero-width space is no white space", "text\xe2\x80\x8b", "",
       "text\xe2\x80\x8b\n\nUsage:\n  tool\n"},
      {"short description when long is empty", "", "short \n",
       "short\n\nUsage:\n  tool\n"},
      {"no description", "", "", "Usage:\n  tool\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cli::Command command;
    command.use = "tool";
    command.longDescription = c.longDescription;
    command.shortDescription = c.shortDescription;
    testsupport::CapturedStreams streams;
    cli::PrintHelp(command);
    EXPECT_EQ(streams.out(), c.out);
    EXPECT_EQ(streams.err(), "");
  }
}

}  // namespace
