// Stands in for the program in the end-to-end tests of a configuration that
// runs another target's build here: it replaces itself with
// `bash RUNNER [OPTION] PROGRAM ARGS...`, where ARGS are its own arguments
// after argument zero. It goes through execv, not a shell, so that the
// runner gets this process's environment, descriptors and ignored signals
// exactly as the test set them up (a shell would add PWD to the
// environment). The build defines KAVROLIN_TARGET_BASH, _RUNNER, _PROGRAM
// and, for the copy whose allocations fail on demand, _OPTION.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  std::vector<char*> args;
  args.push_back(const_cast<char*>(KAVROLIN_TARGET_BASH));
  args.push_back(const_cast<char*>(KAVROLIN_TARGET_RUNNER));
#ifdef KAVROLIN_TARGET_OPTION
  args.push_back(const_cast<char*>(KAVROLIN_TARGET_OPTION));
#endif
  args.push_back(const_cast<char*>(KAVROLIN_TARGET_PROGRAM));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(KAVROLIN_TARGET_BASH, args.data());
  // Only reached when bash cannot be started; stderr may be closed.
  const std::string_view message = "target_wrapper: cannot run bash: ";
  const char* reason = std::strerror(errno);
  (void)!write(2, message.data(), message.size());
  (void)!write(2, reason, std::strlen(reason));
  (void)!write(2, "\n", 1);
  return 127;
}
