/*
 * Points descriptors 1 and 2 at temporary files, and reads those files once the original streams
 * are back. Asking for either stream ends the capture of both, and bytes still held in a stdio
 * buffer at that moment are not in the file.
 */
#include "tests/support/capture.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace testsupport {

namespace {

// Opens an unlinked temporary file for reading and writing; a test that
// cannot have one ends at once.
int temporaryFile() {
  std::string path = TemporaryPath("kavrolin-capture-XXXXXX");
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    (void)write(2, "mkstemp failed\n", 15);  // about to abort
    abort();
  }
  unlink(path.c_str());
  return fd;
}

// Writing through the duplicated descriptor moved the file offset that both share, so reading
// starts with a rewind.
std::string contents(int fd) {
  std::string bytes;
  if (lseek(fd, 0, SEEK_SET) < 0) return bytes;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

}  // namespace

CapturedStreams::CapturedStreams()
    : savedOut_(dup(1)),
      savedErr_(dup(2)),
      outFile_(temporaryFile()),
      errFile_(temporaryFile()) {
  dup2(outFile_, 1);
  dup2(errFile_, 2);
}

CapturedStreams::~CapturedStreams() {
  restore();
  close(outFile_);
  close(errFile_);
}

void CapturedStreams::restore() {
  // The destructor comes here again after out() or err(), when the saved descriptors are already
  // closed.
  if (restored_) return;
  restored_ = true;
  dup2(savedOut_, 1);
  dup2(savedErr_, 2);
  close(savedOut_);
  close(savedErr_);
}

std::string CapturedStreams::out() {
  restore();
  return contents(outFile_);
}

std::string CapturedStreams::err() {
  restore();
  return contents(errFile_);
}

}  // namespace testsupport
