#ifndef KAVROLIN_INTERNAL_SYS_WRITE_H_
#define KAVROLIN_INTERNAL_SYS_WRITE_H_

#include <string_view>

#include "internal/sys/error.h"

namespace sys {

// An output stream: its file descriptor and the path that names it in
// messages.
struct Stream {
  int fd;
  std::string_view path;
};

inline constexpr Stream kStdout{1, "/dev/stdout"};
inline constexpr Stream kStderr{2, "/dev/stderr"};

// Writes all of `bytes` to `stream`, retrying after interrupted calls and
// partial writes. On failure returns "write PATH: DESCRIPTION", for example
// "write /dev/stdout: no space left on device".
Error Write(Stream stream, std::string_view bytes);

// Returns the short lower-case description of the system error `errnum`
// ("no space left on device", "broken pipe").
std::string ErrorDescription(int errnum);

}  // namespace sys

#endif  // KAVROLIN_INTERNAL_SYS_WRITE_H_
