// The floor of the whole-process benchmark: allocates an output buffer of
// the size given in bytes, fills it with memset and writes it to standard
// output in one write. By default the buffer is reserved as kavrolin
// reserves its output; with "plain" it comes straight from the allocator.

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "internal/sys/file.h"
#include "internal/sys/write.h"

int main(int argc, char** argv) {
  std::size_t size = 0;
  const char* last = argc >= 2 ? argv[1] + std::strlen(argv[1]) : nullptr;
  const bool plain = argc == 3 && std::string_view(argv[2]) == "plain";
  if (argc < 2 || argc > 3 || (argc == 3 && !plain) ||
      std::from_chars(argv[1], last, size).ptr != last) {
    (void)sys::Write(sys::kStderr, "usage: kavrolin_floor BYTES [plain]\n");
    return 2;
  }
  std::string output;
  if (!plain) sys::ReserveBuffer(output, size);
  // resize with a fill byte is one memset over the reserved room.
  output.resize(size, 'x');
  return sys::Write(sys::kStdout, output).ok() ? 0 : 1;
}
