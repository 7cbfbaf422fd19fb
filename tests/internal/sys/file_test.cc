#include "internal/sys/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "gtest/gtest.h"

namespace {

// Writes `bytes` to a fresh file in the test's temporary directory and
// returns its path.
std::string scratchFile(const std::string& name, const std::string& bytes) {
  const std::string path = testing::TempDir() + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  return path;
}

TEST(ReadFile, ReadsTheWholeFileIntoOneBuffer) {
  // Around the 64 KiB read size and past the 2 MiB where buffers go on
  // large pages, and bytes of every value.
  std::string large(3 << 20, '\0');
  for (std::size_t k = 0; k < large.size(); ++k) {
    large[k] = static_cast<char>(k * 7 + k / 251);
  }
  const std::string cases[] = {
      "",   "x", "ab c\n", std::string(65536, 'y'), std::string(65537, 'z'),
      large};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    const std::string path = scratchFile("kavrolin_read_file", bytes);
    auto [read, err] = sys::ReadFile(path.c_str());
    EXPECT_TRUE(err.ok()) << err.message;
    EXPECT_EQ(read, bytes);
    // Sized once from the file: no room was doubled for the end of file.
    if (!bytes.empty()) {
      EXPECT_LE(read.capacity(), bytes.size() + 64);
    }
    ::unlink(path.c_str());
  }
}

TEST(ReadFile, ReportsAFileThatCannotBeRead) {
  const std::string missing = testing::TempDir() + "kavrolin_no_such_file";
  auto [nothing, openErr] = sys::ReadFile(missing.c_str());
  EXPECT_EQ(openErr.message, "open " + missing + ": no such file or directory");
  EXPECT_EQ(nothing, "");

  auto [directory, readErr] = sys::ReadFile(testing::TempDir().c_str());
  EXPECT_EQ(readErr.message, "read " + testing::TempDir() + ": is a directory");
  EXPECT_EQ(directory, "");
}

TEST(ReserveBuffer, MakesRoomAndKeepsTheBytes) {
  for (const std::size_t size : {std::size_t{100}, std::size_t{5} << 20}) {
    SCOPED_TRACE(size);
    std::string buffer = "kept";
    sys::ReserveBuffer(buffer, size);
    EXPECT_EQ(buffer, "kept");
    EXPECT_GE(buffer.capacity(), size);
    // The room is ordinary memory, whatever the system was asked for it.
    buffer.resize(size, 'x');
    EXPECT_EQ(buffer.substr(0, 5), "keptx");
    EXPECT_EQ(buffer.back(), 'x');
  }
}

}  // namespace
