#include "internal/sys/buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sys {

namespace {

// Asks for large pages for the `size` bytes at `data`, where the system has
// them.
void adviseLargePages([[maybe_unused]] char* data,
                      [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
  // Only Linux has this advice. Below one large page there is nothing to
  // gain, and small texts are left without the extra system call.
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  if (size < kLargePage) return;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(pageSize);
  // The advice takes whole pages; the part of a page that the allocator
  // shares with other data is left as it is.
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (address + page - 1) & ~(page - 1);
  const std::uintptr_t end = (address + size) & ~(page - 1);
  // Advice only: a kernel that refuses it leaves the buffer as it was.
  if (begin < end) {
    (void)::madvise(data + (begin - address), end - begin, MADV_HUGEPAGE);
  }
#endif
}

}  // namespace

void ReserveBuffer(std::string& buffer, std::size_t size) {
  buffer.reserve(size);
  adviseLargePages(buffer.data() + buffer.size(),
                   buffer.capacity() - buffer.size());
}

std::unique_ptr<char[]> NewBuffer(std::size_t size) {
  // new char[] leaves the bytes as they are, where make_unique would fill
  // them with zeros.
  std::unique_ptr<char[]> buffer(new char[size]);
  adviseLargePages(buffer.get(), size);
  return buffer;
}

}  // namespace sys
