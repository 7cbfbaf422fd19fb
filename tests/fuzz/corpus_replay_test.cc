// Replays every input of the fuzz corpus through the properties that the
// fuzz targets check, so that each build keeps the findings fixed.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cmd/root.h"
#include "fuzz/checks.h"
#include "gtest/gtest.h"
#include "internal/sys/write.h"
#include "tests/support/expected_output.h"
#include "tests/support/files.h"

namespace {

using Check = std::string (*)(std::string_view);

// Returns the paths of the corpus of `target`, sorted.
std::vector<std::filesystem::path> corpusOf(std::string_view target) {
  // Collects the regular files directly inside the corpus directory of `target`; subdirectories
  // are neither entered nor listed.
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  const std::filesystem::path dir =
      std::filesystem::path(KAVROLIN_FUZZ_CORPUS) / target;
  // With `error` passed in, a directory that is missing or cannot be opened gives the end iterator
  // instead of an exception. The loop then does nothing and the list stays empty, which replay
  // reports as a failure.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting makes failures appear in the same order on each
  // run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A check returns an empty string when its input keeps the properties and a message otherwise, so
// comparing with "" also prints what went wrong.
void replay(std::string_view target, Check check) {
  const std::vector<std::filesystem::path> corpus = corpusOf(target);
  // Without this a wrong directory name would run no input at all and still pass.
  ASSERT_FALSE(corpus.empty()) << "no corpus for " << target;
  for (const std::filesystem::path& path : corpus) {
    SCOPED_TRACE(path.string());
    // EXPECT rather than ASSERT, so one failing input does not hide the ones sorted after it.
    EXPECT_EQ(check(testsupport::FileContents(path.string())), "");
  }
}

TEST(FuzzCorpus, CommandLineInputsKeepTheirProperties) {
  replay("command_line", fuzz::CheckCommandLine);
}

TEST(FuzzCorpus, BannerInputsKeepTheirProperties) {
  replay("banner", fuzz::CheckBanner);
}

TEST(FuzzCorpus, CompletionInputsKeepTheirProperties) {
  replay("completion", fuzz::CheckCompletion);
}

// The checks must be able to fail: each fault planted in the root command
// is caught on an input that shows it.
TEST(FuzzChecks, CatchFaultsPlantedInTheRootCommand) {
  using Args = std::vector<std::string>;
  // The first check reads what the banner action writes, before any fault.
  ASSERT_EQ(fuzz::CheckCommandLine(""), "");
  // The faults go into the one command that rootCmd hands out by reference, so this copy is what
  // undoes them after each case.
  const cli::Command saved = cmd::rootCmd();
  struct Case {
    const char* fault;
    void (*plant)(cli::Command& root);
    Check check;
    std::string input;
  };
  // Each fault is paired with an input that reaches it: a changed shorthand, for example, is
  // looked for with "-t". Inputs that begin with a NUL are built with an explicit length, since a
  // plain literal would end at that NUL and give an empty string.
  const Case cases[] = {
      {"another description in the help text",
       [](cli::Command& root) { root.longDescription += "."; },
       fuzz::CheckCommandLine, "--help"},
      {"the action writes twice",
       [](cli::Command& root) {
         root.action = [](cli::Command&, const Args&) {
           (void)sys::Write(sys::kStdout, "a");
           (void)sys::Write(sys::kStdout, "b");
         };
       },
       fuzz::CheckCommandLine, ""},
      {"the toggle flag lost its shorthand",
       [](cli::Command& root) { root.flags.Lookup("toggle")->shorthand = 'x'; },
       fuzz::CheckCommandLine, "-t"},
      {"the toggle flag changes the help text",
       [](cli::Command& root) {
         root.flags.Lookup("toggle")->usage = "Help message for Toggle";
       },
       fuzz::CheckCommandLine, "-h"},
      {"another usage text in the candidates",
       [](cli::Command& root) {
         root.flags.Lookup("toggle")->usage = "Help message for Toggle";
       },
       fuzz::CheckCompletion, std::string("\0--t", 4)},
      {"a flag that the candidates do not know",
       [](cli::Command& root) { root.flags.AddBool("zz", 'z', false, "z"); },
       fuzz::CheckCompletion, std::string("\0-", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    c.plant(cmd::rootCmd());
    // This must not be an ASSERT: returning here would leave the fault in the shared command for
    // later tests.
    EXPECT_NE(c.check(c.input), "");
    cmd::rootCmd() = saved;
    // The same input passing again shows that the fault caused the failure and that the assignment
    // really removed it before the next one is planted.
    EXPECT_EQ(c.check(c.input), "");
  }
}

TEST(FuzzChecks, BannerJudgeAcceptsOnlyTheGradientsForm) {
  const std::string good = expected::kBannerAbSpaceC;
  EXPECT_EQ(fuzz::JudgeBanner("ab c\n", good), "");
  EXPECT_EQ(fuzz::JudgeBanner("  x ", "  x "), "");
  EXPECT_EQ(fuzz::JudgeBanner("\xff", "\xff"), "");
  // The literal is split because "\xffb" would be read as a single hex escape, b being a hex
  // digit.
  EXPECT_EQ(fuzz::JudgeBanner("a\xff"
                              "b",
                              expected::kBannerBadByte),
            "");

  struct Case {
    const char* fault;
    std::string input;
    std::string out;
  };
  // Each output is close to a right one and wrong in one way. Cutting 4 bytes from `good` removes
  // the last reset, "\x1b[0m". Cutting 22 removes the whole last character: 17 bytes of colour
  // sequence for 128;0;128, the line feed and the 4 bytes of reset.
  const Case cases[] = {
      {"one byte changed", "x", "y"},
      {"a reset missing", "ab c\n", good.substr(0, good.size() - 4)},
      {"a character missing", "ab c\n", good.substr(0, good.size() - 22)},
      {"a leading zero", "ab",
       "\x1b[38;2;0;255;255ma\x1b[0m\x1b[38;2;0128;0;128mb\x1b[0m"},
      {"the bad byte kept",
       "a\xff"
       "b",
       "\x1b[38;2;0;255;255ma\x1b[0m"
       "\x1b[38;2;0;0;255m\xff\x1b[0m"
       "\x1b[38;2;128;0;128mb\x1b[0m"},
      {"two characters in one sequence", "ab", "\x1b[38;2;0;255;255mab\x1b[0m"},
      {"not cyan first", "ab",
       "\x1b[38;2;0;0;255ma\x1b[0m\x1b[38;2;128;0;128mb\x1b[0m"},
      {"colours backwards", "abc",
       "\x1b[38;2;0;255;255ma\x1b[0m\x1b[38;2;128;0;128mb\x1b[0m"
       "\x1b[38;2;0;0;255mc\x1b[0m"},
      {"not purple past the end", "a b",
       "\x1b[38;2;0;255;255ma\x1b[0m\x1b[38;2;128;0;128m \x1b[0m"
       "\x1b[38;2;127;0;129mb\x1b[0m"},
      {"a line feed added", "ab", std::string(expected::kBannerAb) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    EXPECT_NE(fuzz::JudgeBanner(c.input, c.out), "");
  }
}

TEST(SplitArguments, EveryNulEndsAnArgument) {
  struct Case {
    std::string_view input;
    std::vector<std::string> args;
  };
  // A NUL ends an argument rather than separating two, so "a\0b\0" gives two arguments and not a
  // third empty one, while "a\0\0" does give an empty second. Bytes after the last NUL form an
  // argument too. The views carry their lengths because the literals contain NULs.
  const Case cases[] = {
      {"", {}},
      {std::string_view("\0", 1), {""}},
      {"a", {"a"}},
      {std::string_view("a\0b", 3), {"a", "b"}},
      {std::string_view("a\0b\0", 4), {"a", "b"}},
      {std::string_view("a\0\0", 3), {"a", ""}},
      {std::string_view("\0\0x", 3), {"", "", "x"}},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the NULs, which keeps inputs that differ only in them apart in the
    // trace.
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(fuzz::SplitArguments(c.input), c.args);
  }
}

}  // namespace
