#ifndef KAVROLIN_INTERNAL_SYS_ERROR_H_
#define KAVROLIN_INTERNAL_SYS_ERROR_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace sys {

// An Error is either nothing (success) or one message text.
struct [[nodiscard]] Error {
  bool failed = false;
  std::string message;

  bool ok() const { return !failed; }
};

// Returns a failed Error carrying `message`.
inline Error Fail(std::string message) { return {true, std::move(message)}; }

// A result and, next to it, the error of the operation that made it.
template <typename T>
struct [[nodiscard]] Result {
  T value{};
  Error error;
};

// Returns the failed Error "OPERATION PATH: DESCRIPTION" of the system error
// `errnum`, for example "read txt/banner.txt: is a directory". DESCRIPTION is
// short and in lower case ("no space left on device", "broken pipe"): a
// fixed text for the errors users meet most, so that they read the same on
// every platform, else the C library's text in lower case, cut to 128 bytes.
Error SystemError(std::string_view operation, std::string_view path,
                  int errnum);

// Returns an empty text with room for `extra` bytes beside the message that
// SystemError makes for `operation` and `path`, whatever the error. Made
// before an operation whose failure must be told, it lets the message be
// made afterwards without allocating, when memory may have run out.
std::string SystemErrorRoom(std::string_view operation, std::string_view path,
                            std::size_t extra);

// Appends to `text` the message that SystemError makes. Allocates nothing
// when `text` has the room that SystemErrorRoom set aside for the same
// operation and path, less at most its `extra` bytes.
void AppendSystemError(std::string& text, std::string_view operation,
                       std::string_view path, int errnum);

}  // namespace sys

#endif  // KAVROLIN_INTERNAL_SYS_ERROR_H_
