// The banner as a user sees it: the binary run without arguments in a
// directory that holds (or lacks) txt/banner.txt.

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "tests/e2e/process.h"
#include "tests/support/expected_output.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(Banner, PrintsTheFileAlongTheGradient) {
  struct Case {
    const char* name;
    std::string banner;
    std::string out;
  };
  const Case cases[] = {
      {"letters, a space and a line end", "ab c\n", expected::kBannerAbSpaceC},
      {"two letters", "ab", expected::kBannerAb},
      {"empty file", "", ""},
      {"one letter", "x", "x"},
      {"one letter between spaces", "  x ", "  x "},
      {"spaces only", "   ", "   "},
      {"a bad byte between letters",
       "a\xff"
       "b",
       expected::kBannerBadByte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    dir.WriteBanner(c.banner);
    e2e::Outcome outcome = e2e::RunKavrolin(e2e::RunOf({}, dir.path()));
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST(Banner, PrintsNothingWithoutAReadableFile) {
  testsupport::ScratchDir missing;
  testsupport::ScratchDir directory;
  std::filesystem::create_directories(std::filesystem::path(directory.path()) /
                                      "txt" / "banner.txt");
  for (const testsupport::ScratchDir* dir : {&missing, &directory}) {
    SCOPED_TRACE(dir->path());
    e2e::Outcome outcome = e2e::RunKavrolin(e2e::RunOf({}, dir->path()));
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST(Banner, ShippedSampleIsColoredCharacterByCharacter) {
  e2e::Outcome outcome = e2e::RunKavrolin(e2e::RunOf({}, KAVROLIN_SOURCE_DIR));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // Every character of the sample, the block characters included, sits in
  // its own colour sequence, so the first and the last are those of the
  // gradient's ends.
  EXPECT_EQ(outcome.out.rfind("\x1b[38;2;0;255;255m\n\x1b[0m", 0), 0u);
  EXPECT_NE(outcome.out.find("\xe2\x96\x88\x1b[0m"), std::string::npos);
  EXPECT_TRUE(outcome.out.ends_with("\x1b[38;2;128;0;128m\n\x1b[0m"));
}

}  // namespace
