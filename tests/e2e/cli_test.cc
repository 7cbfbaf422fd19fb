// The command line as a user or a shell meets it: the built binary run with
// raw argument bytes, checked by standard output, standard error and exit
// status.

#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/process.h"
#include "tests/support/expected_output.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/trace.h"

namespace {

using expected::ErrorReport;
using expected::kBannerAb;
using expected::kHelp;

using Args = std::vector<std::string>;

class CommandLine : public testing::Test {
 protected:
  CommandLine() { dir_.WriteBanner("ab"); }

  // Checks that `args` write `out` and `err` and end with `status`.
  void expectRun(const Args& args, std::string_view out, std::string_view err,
                 int status) {
    SCOPED_TRACE(testsupport::ArgsTrace(args));
    const e2e::Outcome outcome =
        e2e::RunKavrolin(e2e::RunOf(args, dir_.path()));
    EXPECT_EQ(outcome.out, out);
    EXPECT_EQ(outcome.err, err);
    EXPECT_EQ(outcome.status, status);
  }

  // Checks that `args` print the banner and nothing else.
  void expectBanner(const Args& args) { expectRun(args, kBannerAb, "", 0); }

  // Checks that `args` get the error report of `message` alone, status 1.
  void expectReport(const Args& args, std::string_view message) {
    expectRun(args, "", ErrorReport(message), 1);
  }

  testsupport::ScratchDir dir_;
};

TEST_F(CommandLine, AcceptedArgumentsPrintTheBanner) {
  const Args cases[] = {
      {},
      {"a", "b", "c"},
      {"help"},
      {"completion"},
      {"-"},
      {""},
      {"--toggle"},
      {"-t"},
      {"--toggle=false"},
      {"-t=1"},
      {"-tt"},
      {"--toggle", "--toggle=false"},
      {"--toggle=TRUE"},
      {"--toggle", "false"},
      {"--help=false"},
      {"-h=0"},
      {"--help", "--help=false"},
      {"-h", "-h=F"},
      {"-test.v"},
      {"-test.count=1"},
      {"-ttest.v"},
      {"--", "-h", "--bogus", "-x"},
      {"x", "--", "--help"},
      // Arguments are bytes: line breaks, control bytes and bad UTF-8.
      {"a\nb", "\x01\x7f", "\xff\xfe\xc3", "\xe2\x82"},
  };
  for (const Args& args : cases) expectBanner(args);
}

TEST_F(CommandLine, HelpRequestsPrintTheHelpText) {
  const Args cases[] = {
      {"-h"},
      {"--help"},
      {"-th"},
      {"-ht"},
      {"-ht=0"},
      {"--help=true"},
      {"-h=1"},
      {"x", "--help"},
      {"--help", "x"},
      {"-h", "--", "--bogus"},
      {"--toggle", "-t", "--help", "a b", "\xff"},
      {"--help=false", "-h"},
  };
  for (const Args& args : cases) expectRun(args, kHelp, "", 0);
}

// Every kind of parse error ends in the error report on standard error and
// status 1, whatever help flag came before or after it. (Every message of
// the parser is in tests/cli/parse_test.cc.)
TEST_F(CommandLine, BadArgumentsGetTheErrorReport) {
  struct Case {
    Args args;
    std::string message;
  };
  const Case cases[] = {
      {{"--help", "--bogus"}, "unknown flag: --bogus"},
      {{"--bogus", "--help"}, "unknown flag: --bogus"},
      {{"-hx"}, "unknown shorthand flag: 'x' in -x"},
      {{"---"}, "bad flag syntax: ---"},
      {{"--help=maybe"},
       "invalid argument \"maybe\" for \"-h, --help\" flag: "
       "boolean conversion of \"maybe\": invalid syntax"},
      {{"-h", "-t=off"},
       "invalid argument \"off\" for \"-t, --toggle\" flag: "
       "boolean conversion of \"off\": invalid syntax"},
  };
  for (const Case& c : cases) expectReport(c.args, c.message);
}

TEST_F(CommandLine, MessagesQuoteValuesAndKeepNamesUnchanged) {
  struct Case {
    Args args;
    std::string message;
  };
  const Case cases[] = {
      // A name is inserted unchanged, so a line break splits the line.
      {{"--to\nggle"}, "unknown flag: --to\nggle"},
      {{"--\xff\x01=1"}, "unknown flag: --\xff\x01"},
      {{"---\n"}, "bad flag syntax: ---\n"},
      // A shorthand is quoted as one byte taken as a character.
      {{"-\xc3\xa9"}, "unknown shorthand flag: '\xc3\x83' in -\xc3\xa9"},
      {{"-\xff"}, "unknown shorthand flag: '\xc3\xbf' in -\xff"},
      {{"-\x1b[1m"}, "unknown shorthand flag: '\\x1b' in -\x1b[1m"},
      {{"-\t"}, "unknown shorthand flag: '\\t' in -\t"},
      {{"-'"}, "unknown shorthand flag: '\\'' in -'"},
      {{"-\""}, "unknown shorthand flag: '\"' in -\""},
      {{"-\x85"}, "unknown shorthand flag: '\\u0085' in -\x85"},
      // A value is quoted as a text, in both places.
      {{"--toggle=\"\\\n\x7f\xc3\xa9\xe2\x80\x8b\xf0\x9f\x98\x80\xc3"},
       "invalid argument "
       "\"\\\"\\\\\\n\\x7f\xc3\xa9\\u200b\xf0\x9f\x98\x80\\xc3\" for "
       "\"-t, --toggle\" flag: boolean conversion of "
       "\"\\\"\\\\\\n\\x7f\xc3\xa9\\u200b\xf0\x9f\x98\x80\\xc3\": "
       "invalid syntax"},
      {{"-t=\xef\xbf\xbf\xf0\x90\x80\x80"},
       "invalid argument \"\\uffff\xf0\x90\x80\x80\" for "
       "\"-t, --toggle\" flag: boolean conversion of "
       "\"\\uffff\xf0\x90\x80\x80\": invalid syntax"},
      {{"-t=' x\t"},
       "invalid argument \"' x\\t\" for \"-t, --toggle\" flag: "
       "boolean conversion of \"' x\\t\": invalid syntax"},
  };
  for (const Case& c : cases) expectReport(c.args, c.message);
}

TEST_F(CommandLine, TakesAnyNumberAndLengthOfArguments) {
  expectBanner(Args(20000, "word"));
  expectBanner({std::string(100000, 'x'), "-t", std::string(100000, '\n')});

  const std::string longName(100000, 'n');
  expectReport({"-t", "--" + longName + "=1"}, "unknown flag: --" + longName);
}

// Which argument is the first command word is in tests/cli/parse_test.cc;
// here, what the binary does with it. (The requests it starts are in
// complete_test.cc.)
TEST_F(CommandLine, OnlyTheExactFirstCommandWordMakesACompletionRequest) {
  struct Case {
    Args args;
    const char* out;
  };
  const Case cases[] = {
      // Only the two words themselves, byte for byte.
      {{"__COMPLETE", "x"}, kBannerAb},
      {{"__completex"}, kBannerAb},
      {{"__completenodesc", "-"}, kBannerAb},
      // Only the first command word, and not after "--".
      {{"x", "__complete"}, kBannerAb},
      {{"-t", "x", "__completeNoDesc"}, kBannerAb},
      {{"--", "__complete"}, kBannerAb},
      {{"--", "x", "__complete", "y"}, kBannerAb},
      {{"x", "--", "__complete", "y"}, kBannerAb},
      // The help flag is not in the table during the check, so "-h" seems
      // to own the next argument: the scan ends there, or the word after it
      // is the command word.
      {{"-h", "__complete"}, kHelp},
      {{"-h", "__complete", "x"}, kHelp},
  };
  for (const Case& c : cases) expectRun(c.args, c.out, "", 0);
}

}  // namespace
