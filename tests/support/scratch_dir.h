#ifndef KAVROLIN_TESTS_SUPPORT_SCRATCH_DIR_H_
#define KAVROLIN_TESTS_SUPPORT_SCRATCH_DIR_H_

#include <string>
#include <string_view>

namespace testsupport {

// Returns the path of `name` in the temporary directory ($TMPDIR, else /tmp,
// as std::filesystem::temp_directory_path finds it), for mkdtemp or mkstemp
// to fill in the XXXXXX at its end. A test whose temporary directory cannot
// be found ends at once with a message.
std::string TemporaryPath(std::string_view name);

// A fresh directory of its own under the temporary directory ($TMPDIR, else
// /tmp), removed with everything in it on destruction, so that tests running
// at the same time never share a path. A test that cannot make it, or write
// a file in it, ends at once with a message.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory's path, without a trailing slash.
  const std::string& path() const { return path_; }

  // Writes `bytes` to the file at `relative` inside the directory, creating
  // its parent directories.
  void WriteFile(std::string_view relative, std::string_view bytes) const;

  // Writes `bytes` as the banner file txt/banner.txt.
  void WriteBanner(std::string_view bytes) const;

 private:
  std::string path_;
};

}  // namespace testsupport

#endif  // KAVROLIN_TESTS_SUPPORT_SCRATCH_DIR_H_
