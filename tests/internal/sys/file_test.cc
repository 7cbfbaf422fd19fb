#include "internal/sys/file.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/scratch_dir.h"

namespace {

using testsupport::ScratchDir;

// Writes `bytes` to a fresh file in `dir` and returns its path.
std::string scratchFile(const ScratchDir& dir, const std::string& name,
                        const std::string& bytes) {
  std::string path = dir.path() + "/" + name;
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
  const ScratchDir dir;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    const std::string path = scratchFile(dir, "banner", bytes);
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

// What the read seam below does and saw: every call counted; while
// `growBy` is not zero, the first call first appends that many bytes to the
// file at `growPath`, so that the file has grown after it was measured;
// each call takes at most `most` bytes (0: no limit), and call number
// `interruptAt` fails with EINTR instead.
struct ReadLog {
  int calls = 0;
  int interrupted = 0;
  std::string growPath;
  std::size_t growBy = 0;
  std::size_t most = 0;
  int interruptAt = 0;
};
ReadLog readLog;

std::string patternBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t k = 0; k < size; ++k) {
    bytes[k] = static_cast<char>(k * seed + k / 251);
  }
  return bytes;
}

ssize_t seamRead(int fd, void* data, size_t size) {
  ++readLog.calls;
  if (readLog.calls == 1 && readLog.growBy > 0) {
    const std::string more = patternBytes(readLog.growBy, 13);
    const int out = ::open(readLog.growPath.c_str(), O_WRONLY | O_APPEND);
    if (out < 0 || ::write(out, more.data(), more.size()) !=
                       static_cast<ssize_t>(more.size())) {
      ADD_FAILURE() << "cannot grow " << readLog.growPath;
    }
    if (out >= 0) ::close(out);
  }
  if (readLog.calls == readLog.interruptAt) {
    ++readLog.interrupted;
    errno = EINTR;
    return -1;
  }
  if (readLog.most > 0 && size > readLog.most) size = readLog.most;
  return ::read(fd, data, size);
}

// Sets the read seam while it lives, with a fresh log.
class ReadSeam {
 public:
  ReadSeam() {
    readLog = ReadLog();
    sys::SetReadCallForTesting(seamRead);
  }
  ~ReadSeam() { sys::SetReadCallForTesting(nullptr); }
};

// A file measured at one byte that holds 16 MiB more by the first read: the
// room past the measured size doubles with every read that fills it, so
// the calls are a few dozen, not one for every two bytes.
TEST(ReadFile, ReadsAFileThatGrewAfterItWasMeasuredInFewCalls) {
  const ScratchDir dir;
  const std::string path = scratchFile(dir, "banner", "x");
  ReadSeam seam;
  readLog.growPath = path;
  readLog.growBy = std::size_t{16} << 20;
  auto [read, err] = sys::ReadFile(path.c_str());
  EXPECT_TRUE(err.ok()) << err.message;
  // Appended rather than "x" + ..., which g++ 12 warns about (-Wrestrict)
  // in a Release build, wrongly.
  std::string whole = "x";
  whole += patternBytes(readLog.growBy, 13);
  EXPECT_EQ(read.size(), whole.size());
  EXPECT_TRUE(read == whole);
  // Doubling from 2 bytes reaches 16 MiB in 24 calls; 48 leaves room for
  // any cap of at least 1 MiB and the call that sees the end.
  EXPECT_LE(readLog.calls, 48);
}

// A read interrupted by a signal in the middle of the file is made again,
// and the rest of the file follows it.
TEST(ReadFile, GoesOnAfterAnInterruptedRead) {
  const ScratchDir dir;
  const std::string bytes = patternBytes(100000, 7);
  const std::string path = scratchFile(dir, "banner", bytes);
  ReadSeam seam;
  readLog.most = 4096;
  readLog.interruptAt = 10;
  auto [read, err] = sys::ReadFile(path.c_str());
  EXPECT_TRUE(err.ok()) << err.message;
  EXPECT_EQ(readLog.interrupted, 1);
  EXPECT_EQ(read.size(), bytes.size());
  EXPECT_TRUE(read == bytes);
}

// The length that the stat seam below reports for every file.
off_t statLength = 0;

int seamStat(int fd, struct stat* info) {
  const int result = ::fstat(fd, info);
  info->st_size = statLength;
  return result;
}

// A file longer than a string can hold, as a sparse file of 2^63 - 1 bytes
// on a tmpfs is, fails as a read of a file too large before any byte is
// read or any room asked for, where reserving room for it would throw:
// std::length_error with libstdc++, whose strings hold under 2^62 bytes, and
// std::bad_alloc with libc++, whose strings claim nearly 2^64.
TEST(ReadFile, FailsOnAFileLongerThanAStringHolds) {
  const ScratchDir dir;
  const std::string path = scratchFile(dir, "banner", "ab c\n");
  std::vector<off_t> lengths = {std::numeric_limits<off_t>::max()};
  const std::size_t most = std::string().max_size();
  if (most <= static_cast<std::uintmax_t>(std::numeric_limits<off_t>::max())) {
    lengths.push_back(static_cast<off_t>(most));
  }
  sys::SetStatCallForTesting(seamStat);
  for (const off_t length : lengths) {
    SCOPED_TRACE(length);
    statLength = length;
    ReadSeam seam;
    auto [read, err] = sys::ReadFile(path.c_str());
    EXPECT_EQ(err.message, "read " + path + ": file too large");
    EXPECT_EQ(read, "");
    EXPECT_EQ(readLog.calls, 0);
  }
  sys::SetStatCallForTesting(nullptr);
}

TEST(ReadFile, ReportsAFileThatCannotBeRead) {
  const ScratchDir dir;
  const std::string missing = dir.path() + "/no_such_file";
  auto [nothing, openErr] = sys::ReadFile(missing.c_str());
  EXPECT_EQ(openErr.message, "open " + missing + ": no such file or directory");
  EXPECT_EQ(nothing, "");

  auto [directory, readErr] = sys::ReadFile(dir.path().c_str());
  EXPECT_EQ(readErr.message, "read " + dir.path() + ": is a directory");
  EXPECT_EQ(directory, "");
}

// A file that arrives in pieces, as from a FIFO, is read whole: each read
// goes after the bytes already there.
TEST(ReadFile, PutsEveryReadAfterTheBytesBeforeIt) {
  const ScratchDir dir;
  const std::string path = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const std::string pieces[] = {"first piece, ", "second piece, ", "last"};
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) _exit(1);
    for (const std::string& piece : pieces) {
      if (::write(fd, piece.data(), piece.size()) !=
          static_cast<ssize_t>(piece.size())) {
        _exit(1);
      }
      // Waits until the reader has taken the piece, so that the next one
      // comes in a read of its own; where the FIFO cannot say what it
      // holds, a pause does the same.
      int unread = 0;
      for (int k = 0; k < 2000; ++k) {
        if (::ioctl(fd, FIONREAD, &unread) != 0) {
          ::usleep(100000);
          break;
        }
        if (unread == 0) break;
        ::usleep(1000);
      }
    }
    ::close(fd);
    _exit(0);
  }
  auto [read, err] = sys::ReadFile(path.c_str());
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(err.ok()) << err.message;
  EXPECT_EQ(read, "first piece, second piece, last");
}

}  // namespace
