#ifndef KAVROLIN_TESTS_SUPPORT_FILES_H_
#define KAVROLIN_TESTS_SUPPORT_FILES_H_

#include <string>

namespace testsupport {

// Reads the whole file at `path` into `bytes`. Returns whether it could be
// opened; `bytes` is empty when not.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Returns the bytes of the file at `path`, or "" when it cannot be opened.
std::string FileContents(const std::string& path);

}  // namespace testsupport

#endif  // KAVROLIN_TESTS_SUPPORT_FILES_H_
