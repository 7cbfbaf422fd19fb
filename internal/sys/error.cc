#include "internal/sys/error.h"

#include <cerrno>
#include <cstring>

namespace sys {

namespace {

struct ErrnoText {
  int errnum;
  const char* text;
};

// The descriptions users meet most, fixed here so that they read the same on
// every platform; anything else falls back to the C library's text.
constexpr ErrnoText kErrnoTexts[] = {
    {EPIPE, "broken pipe"},
    {ENOSPC, "no space left on device"},
    {EBADF, "bad file descriptor"},
    {EIO, "input/output error"},
    {EACCES, "permission denied"},
    {EPERM, "operation not permitted"},
    {EISDIR, "is a directory"},
    {ENOENT, "no such file or directory"},
    {EFBIG, "file too large"},
    {EDQUOT, "disk quota exceeded"},
    {EINVAL, "invalid argument"},
    {EAGAIN, "resource temporarily unavailable"},
    {ENXIO, "no such device or address"},
    {ECONNRESET, "connection reset by peer"},
};

// The most bytes of a description: longer than any the C libraries give,
// and the bound that lets SystemErrorRoom hold every message.
constexpr std::size_t kMostDescriptionBytes = 128;

void appendDescription(std::string& text, int errnum) {
  for (const ErrnoText& entry : kErrnoTexts) {
    if (entry.errnum == errnum) {
      text += entry.text;
      return;
    }
  }
  const char* system = std::strerror(errnum);
  for (std::size_t k = 0; k < kMostDescriptionBytes && system[k] != '\0'; ++k) {
    char c = system[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    text += c;
  }
}

}  // namespace

Error SystemError(std::string_view operation, std::string_view path,
                  int errnum) {
  std::string message;
  AppendSystemError(message, operation, path, errnum);
  return Fail(std::move(message));
}

std::string SystemErrorRoom(std::string_view operation, std::string_view path,
                            std::size_t extra) {
  std::string room;
  room.reserve(operation.size() + 1 + path.size() + 2 + kMostDescriptionBytes +
               extra);
  return room;
}

void AppendSystemError(std::string& text, std::string_view operation,
                       std::string_view path, int errnum) {
  text += operation;
  text += ' ';
  text += path;
  text += ": ";
  appendDescription(text, errnum);
}

}  // namespace sys
