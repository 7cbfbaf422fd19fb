/*
 * Makes a uniquely named directory under the system's temporary directory, fills it with files on
 * request and removes the whole tree on destruction. A setup step found to have failed aborts the
 * process with a message, so callers get no error to check.
 */
#include "tests/support/scratch_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace testsupport {

namespace {

[[noreturn]] void giveUp(const std::string& message) {
  const std::string line = message + "\n";
  (void)::write(2, line.data(), line.size());  // about to abort
  abort();
}

}  // namespace

std::string TemporaryPath(std::string_view name) {
  std::error_code error;
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path(error);
  if (error) giveUp("cannot find the temporary directory: " + error.message());
  return (directory / name).string();
}

ScratchDir::ScratchDir() {
  std::string pattern = TemporaryPath("kavrolin-test-XXXXXX");
  // mkdtemp replaces the X characters in place, so the pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    giveUp("cannot make a scratch directory " + pattern);
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code passed in, a failed removal is reported there instead of being thrown out
  // of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::WriteFile(std::string_view relative,
                           std::string_view bytes) const {
  // An absolute path in `relative` would replace path_ in this join and put the file outside the
  // directory.
  const std::filesystem::path file = std::filesystem::path(path_) / relative;
  std::error_code ignored;  // a missing directory fails the write below
  std::filesystem::create_directories(file.parent_path(), ignored);
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!stream.good()) giveUp("cannot write " + file.string());
}

void ScratchDir::WriteBanner(std::string_view bytes) const {
  WriteFile("txt/banner.txt", bytes);
}

}  // namespace testsupport
