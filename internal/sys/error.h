#ifndef KAVROLIN_INTERNAL_SYS_ERROR_H_
#define KAVROLIN_INTERNAL_SYS_ERROR_H_

#include <string>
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

}  // namespace sys

#endif  // KAVROLIN_INTERNAL_SYS_ERROR_H_
