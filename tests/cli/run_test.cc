/*
 * Drives a small command through cli::RunCommandLine and compares both output streams, the
 * returned error and what the action received. The fixture builds a new command and clears the
 * shared action log for each test, so no test depends on another's calls. Two tests go beneath
 * that entry point and call AddHelpFlag and ReportError directly, on commands whose flag tables
 * they fill themselves.
 */
#include "cli/run.h"

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/report.h"
#include "gtest/gtest.h"
#include "tests/support/capture.h"
#include "tests/support/expected_output.h"

namespace {

using Args = std::vector<std::string>;

// Flags are listed with help ahead of toggle, although toggle is entered first in these tests.
constexpr char kUsage[] =
    "Usage:\n"
    "  tool [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help     help for tool\n"
    "  -t, --toggle   Help message for toggle\n";

// What the action of the command under test saw.
struct ActionLog {
  int calls = 0;
  Args positional;
};
// Shared by the whole file because recordAction is a plain function with no object to keep its
// results in.
ActionLog actionLog;

void recordAction(cli::Command&, const std::vector<std::string>& positional) {
  ++actionLog.calls;
  actionLog.positional = positional;
}

// A command shaped like the program's root command, with an action that
// records its calls.
class RunCommandLineTest : public testing::Test {
 protected:
  RunCommandLineTest() {
    actionLog = {};
    command_.use = "tool";
    command_.longDescription = "Describes the tool.";
    command_.action = recordAction;
    command_.flags.AddBool("toggle", 't', false, "Help message for toggle");
  }

  cli::Command command_;
};

TEST_F(RunCommandLineTest, RunsActionWithPositionalArguments) {
  testsupport::CapturedStreams streams;
  // "-t" takes no value from the next argument, so the empty string stays positional.
  // "--toggle=false" then overrides "-t", and after "--" even "-h" and "--x" are positional.
  sys::Error error = cli::RunCommandLine(
      command_, {"a", "-t", "", "--toggle=false", "b", "--", "-h", "--x"});
  EXPECT_EQ(streams.out(), "");
  EXPECT_EQ(streams.err(), "");
  EXPECT_TRUE(error.ok());
  EXPECT_EQ(actionLog.calls, 1);
  EXPECT_EQ(actionLog.positional, (Args{"a", "", "b", "-h", "--x"}));
  const cli::Flag* toggle = command_.flags.Lookup("toggle");
  EXPECT_FALSE(toggle->value);
  // Being set on the command line counts as a change, even though the final value equals the
  // default.
  EXPECT_TRUE(toggle->changed);
}

TEST_F(RunCommandLineTest, EntersHelpFlagBeforeParsing) {
  testsupport::CapturedStreams streams;
  sys::Error error = cli::RunCommandLine(command_, {"x", "-th"});
  EXPECT_EQ(streams.out(), "Describes the tool.\n\n" + std::string(kUsage));
  EXPECT_EQ(streams.err(), "");
  EXPECT_TRUE(error.ok());
  EXPECT_EQ(actionLog.calls, 0);
  const cli::Flag* help = command_.flags.Lookup("help");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->shorthand, 'h');
  EXPECT_EQ(help->usage, "help for tool");
  // Toggle and the help flag that the run added to the caller's own command.
  EXPECT_EQ(command_.flags.flags().size(), 2u);
}

TEST_F(RunCommandLineTest, ErrorWinsOverHelp) {
  // Both passes use the same command, so the second starts with the help flag already entered by
  // the first.
  for (const Args& args : {Args{"--help", "--bogus"}, Args{"--bogus", "-h"}}) {
    SCOPED_TRACE(args[0]);
    testsupport::CapturedStreams streams;
    sys::Error error = cli::RunCommandLine(command_, args);
    EXPECT_EQ(streams.out(), "");
    EXPECT_EQ(streams.err(), std::string(expected::kErrorPrefix) +
                                 "unknown flag: --bogus\n" + kUsage + "\n");
    EXPECT_TRUE(error.failed);
    EXPECT_EQ(error.message, "unknown flag: --bogus");
    EXPECT_EQ(actionLog.calls, 0);
  }
}

TEST_F(RunCommandLineTest, KeepsExistingHelpFlag) {
  command_.flags.AddBool("help", '\0', false, "own help");
  command_.flags.AddBool("hidden", 'h', false, "takes h").hidden = true;
  cli::AddHelpFlag(command_);
  // Toggle, help and hidden: nothing was added, and the existing help flag gains no shorthand.
  ASSERT_EQ(command_.flags.flags().size(), 3u);
  EXPECT_EQ(command_.flags.Lookup("help")->usage, "own help");

  cli::Command other;
  other.use = "other thing";
  other.flags.AddBool("hush", 'h', false, "");
  cli::AddHelpFlag(other);
  const cli::Flag* help = other.flags.Lookup("help");
  ASSERT_NE(help, nullptr);
  // "hush" already holds 'h', so help is entered without a shorthand. Its usage text takes only
  // the first word of "other thing".
  EXPECT_EQ(help->shorthand, '\0');
  EXPECT_EQ(help->usage, "help for other");
}

TEST(ReportError, WritesMessageUnchangedThenUsageAndEmptyLine) {
  cli::Command command;
  command.use = "tool";
  command.flags.AddBool("toggle", 't', false, "Help message for toggle");
  // Entered by hand because this test bypasses RunCommandLine, and the expected usage lists it.
  command.flags.AddBool("help", 'h', false, "help for tool");
  testsupport::CapturedStreams streams;
  // The line break, control byte and invalid UTF-8 byte must come out raw, not escaped.
  cli::ReportError("unknown flag: --a\nb\x01\xff", command);
  EXPECT_EQ(streams.out(), "");
  EXPECT_EQ(streams.err(), std::string(expected::kErrorPrefix) +
                               "unknown flag: --a\nb\x01\xff\n" + kUsage +
                               "\n");
}

}  // namespace
