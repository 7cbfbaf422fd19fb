#include "internal/sys/buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sys {

void ReserveBuffer(std::string& buffer, std::size_t size) {
  buffer.reserve(size);
#ifdef MADV_HUGEPAGE
  // Only Linux has this advice. Below one large page there is nothing to
  // gain, and small texts are left without the extra system call.
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  if (buffer.capacity() - buffer.size() < kLargePage) return;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(pageSize);
  // The advice takes whole pages; the part of a page that the allocator
  // shares with other data is left as it is.
  char* const data = buffer.data();
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(data);
  const std::size_t begin =
      ((address + buffer.size() + page - 1) & ~(page - 1)) - address;
  const std::size_t end =
      ((address + buffer.capacity()) & ~(page - 1)) - address;
  // Advice only: a kernel that refuses it leaves the buffer as it was.
  if (begin < end) {
    (void)::madvise(data + begin, end - begin, MADV_HUGEPAGE);
  }
#endif
}

}  // namespace sys
