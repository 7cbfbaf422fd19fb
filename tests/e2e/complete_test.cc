// Completion requests as a shell sends them: the binary run with
// "__complete" or "__completeNoDesc" and the words typed so far.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/process.h"
#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

using expected::kAllCandidateLines;
using expected::kClosingDefault;
using expected::kClosingNoFileComp;
using expected::kHelpCandidateLines;
using expected::kToggleCandidateLine;
using expected::kUnsupportedFlagZzLine;

// Each row is one run of the binary, with both streams compared exactly: candidates and a
// directive line such as ":4" on standard output, then any error line and the closing text on
// standard error. Status stays 0 even where the words do not parse, as with "--bogus".
TEST(CompletionRequest, AnswersWithCandidatesAndADirective) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string errorLine;  // before the closing line
    std::string closing;
  };
  const std::string all = kAllCandidateLines;
  const std::string help = kHelpCandidateLines;
  // Many rows matter as contrasts. "-t" before or after the command word leaves just the help
  // lines for "-", while a plain word such as "foo" leaves all candidates. "--toggle=" and "--zz="
  // both answer ":0", but only the second adds an error line, and a preceding "--" removes that
  // line again.
  const Case cases[] = {
      {{"__complete", ""}, ":0\n", "", kClosingDefault},
      {{"__complete", "-"}, all + ":4\n", "", kClosingNoFileComp},
      {{"__complete", "--t"},
       std::string(kToggleCandidateLine) + ":4\n",
       "",
       kClosingNoFileComp},
      {{"__complete", "--"},
       std::string(expected::kHelpCandidateLine) + kToggleCandidateLine +
           ":4\n",
       "",
       kClosingNoFileComp},
      {{"__complete", "-h"},
       std::string(expected::kHelpShorthandCandidateLine) + ":4\n",
       "",
       kClosingNoFileComp},
      {{"__complete", "-x"}, ":4\n", "", kClosingNoFileComp},
      {{"__completeNoDesc", "-"},
       std::string(expected::kAllCandidateLinesNoDesc) + ":4\n",
       "",
       kClosingNoFileComp},
      {{"__complete", "-t", "-"}, help + ":4\n", "", kClosingNoFileComp},
      {{"-t", "__complete", "-"}, help + ":4\n", "", kClosingNoFileComp},
      {{"__complete", "foo", "-"}, all + ":4\n", "", kClosingNoFileComp},
      {{"__complete", "--help", ""}, ":4\n", "", kClosingNoFileComp},
      {{"__complete", "--help=false", "-"}, ":4\n", "", kClosingNoFileComp},
      {{"__complete", "-t", ""}, ":0\n", "", kClosingDefault},
      {{"__complete", "--", "-"}, ":0\n", "", kClosingDefault},
      {{"__complete", "--toggle="}, ":0\n", "", kClosingDefault},
      {{"__complete", "--zz="},
       ":0\n",
       kUnsupportedFlagZzLine,
       kClosingDefault},
      {{"__complete", "--", "--zz="}, ":0\n", "", kClosingDefault},
      {{"__complete", "--bogus", ""},
       ":0\n",
       expected::DebugErrorLine(expected::CompletionParseMessage(
           "--bogus", "unknown flag: --bogus")),
       kClosingDefault},
      {{"__complete", "--=-"}, all + ":4\n", "", kClosingNoFileComp},
      // Flags before the command word take part as preceding words.
      {{"--help", "x", "__complete", "-"}, ":4\n", "", kClosingNoFileComp},
  };
  testsupport::ScratchDir dir;
  dir.WriteBanner("ab");  // a request never prints it
  for (const Case& c : cases) {
    // Rows have no names, so the words themselves identify a failing one.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    e2e::Outcome outcome = e2e::RunKavrolin(e2e::RunOf(c.args, dir.path()));
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.errorLine + c.closing);
    EXPECT_EQ(outcome.status, 0);
  }
}

// An empty last word still counts as a word and is answered with status 0; here there is none at
// all, which is an error with nothing on standard output.
TEST(CompletionRequest, WithoutAWordReportsTheHiddenCommandsUsage) {
  testsupport::ScratchDir dir;
  for (const char* word : {"__complete", "__completeNoDesc"}) {
    SCOPED_TRACE(word);
    e2e::Outcome outcome = e2e::RunKavrolin(e2e::RunOf({word}, dir.path()));
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, expected::kHiddenCompleteReport);
    EXPECT_EQ(outcome.status, 1);
  }
}

// The expected text is the same as for "--t" without these variables, whether they are 0, 1 or
// disagree with each other.
TEST(CompletionRequest, ActiveHelpSettingsChangeNothing) {
  const std::vector<std::string> envs[] = {
      {"KAVROLIN_ACTIVE_HELP=0"},
      {"COMPLETION_ACTIVE_HELP=0"},
      {"COMPLETION_ACTIVE_HELP=1", "KAVROLIN_ACTIVE_HELP=0"},
  };
  testsupport::ScratchDir dir;
  for (const std::vector<std::string>& env : envs) {
    SCOPED_TRACE(::testing::PrintToString(env));
    e2e::Run run = e2e::RunOf({"__complete", "--t"}, dir.path());
    run.env = env;
    e2e::Outcome outcome = e2e::RunKavrolin(run);
    EXPECT_EQ(outcome.out, std::string(kToggleCandidateLine) + ":4\n");
    EXPECT_EQ(outcome.err, kClosingNoFileComp);
    EXPECT_EQ(outcome.status, 0);
  }
}

// The fixture only names the debug file and never creates it. Each test gets a fresh fixture, so
// the file's existence shows what the binary did.
class DebugFile : public ::testing::Test {
 protected:
  e2e::Outcome request(const std::string& word, const std::string& path) {
    e2e::Run run = e2e::RunOf({"__complete", word}, dir_.path());
    run.env = {"BASH_COMP_DEBUG_FILE=" + path};
    return e2e::RunKavrolin(run);
  }

  testsupport::ScratchDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialized in declaration
  // order.
  std::filesystem::path file_ = std::filesystem::path(dir_.path()) / "debug";
};

// The three requests share one path and their order matters: no file after the first, one line
// after the second, two after the third.
TEST_F(DebugFile, IsCreatedOnlyForAnErrorAndAppendedTo) {
  const std::string line = kUnsupportedFlagZzLine;
  e2e::Outcome quiet = request("-", file_.string());
  EXPECT_EQ(quiet.status, 0);
  EXPECT_FALSE(std::filesystem::exists(file_));

  e2e::Outcome first = request("--zz=", file_.string());
  EXPECT_EQ(first.err, line + kClosingDefault);
  EXPECT_EQ(testsupport::FileContents(file_), line);
  struct stat info;
  // An assertion, because info holds nothing usable if stat fails.
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  // The harness starts the binary with the test's umask.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so this puts the old one back.
  umask(mask);
  // With a mask of 022 the mode is 0644; with 077 it is 0600.
  EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask);

  e2e::Outcome second = request("--zz=", file_.string());
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(testsupport::FileContents(file_), line + line);
}

// The first path is a directory and the second lacks its parent, so neither opens for writing. The
// answer and the error line on standard error stay as they are without a debug file.
TEST_F(DebugFile, ThatCannotBeOpenedIsSkipped) {
  const std::string paths[] = {dir_.path(), dir_.path() + "/missing/debug"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    e2e::Outcome outcome = request("--zz=", path);
    EXPECT_EQ(outcome.out, ":0\n");
    EXPECT_EQ(outcome.err,
              std::string(kUnsupportedFlagZzLine) + kClosingDefault);
    EXPECT_EQ(outcome.status, 0);
  }
}

// /dev/full opens but refuses every write with "no space left". Unlike a failed open, this is
// fatal: status 1, no ":0" answer and no closing text.
TEST_F(DebugFile, WhoseWriteFailsEndsTheRequest) {
  e2e::Outcome outcome = request("--zz=", "/dev/full");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, std::string(expected::kErrorPrefix) +
                             "write /dev/full: no space left on device\n");
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
