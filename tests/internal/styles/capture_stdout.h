#ifndef KAVROLIN_TESTS_INTERNAL_STYLES_CAPTURE_STDOUT_H_
#define KAVROLIN_TESTS_INTERNAL_STYLES_CAPTURE_STDOUT_H_

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "gtest/gtest.h"

namespace kavrolin_test {

// Runs `action` with file descriptor 1 sent to a fresh temporary file and
// returns every byte written to it. Test assertions belong outside `action`,
// since GoogleTest prints to the same descriptor.
template <typename Action>
std::string CaptureStdout(Action&& action) {
  std::string path = testing::TempDir() + "kavrolin_stdout_XXXXXX";
  const int file = mkstemp(path.data());
  if (file < 0) {
    ADD_FAILURE() << "mkstemp failed";
    return {};
  }
  fflush(stdout);
  const int saved = dup(1);
  dup2(file, 1);
  std::forward<Action>(action)();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);

  std::string bytes;
  lseek(file, 0, SEEK_SET);
  char buffer[4096];
  ssize_t got;
  while ((got = read(file, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(file);
  unlink(path.c_str());
  return bytes;
}

}  // namespace kavrolin_test

#endif  // KAVROLIN_TESTS_INTERNAL_STYLES_CAPTURE_STDOUT_H_
