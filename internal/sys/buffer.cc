#include "internal/sys/buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace sys {

void ReserveBuffer(std::string& buffer, std::size_t size) {
  buffer.reserve(size);
}

// Memory from operator new, as every other allocation of the program, so
// that one place sees them all (the tests' failing allocator does).
Buffer::Buffer(std::size_t size)
    : data_(static_cast<char*>(::operator new(size))), size_(size) {}

Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    ::operator delete(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Buffer::~Buffer() { ::operator delete(data_); }

void Buffer::Prefault([[maybe_unused]] std::size_t size) const {
#ifdef MADV_POPULATE_WRITE
  // Below a megabyte the call costs more than the faults it saves.
  constexpr std::size_t kWorthIt = std::size_t{1} << 20;
  if (size < kWorthIt) return;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(pageSize);
  // Whole pages only; a page that the allocator shares with other data is
  // left as it is.
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(data_);
  const std::uintptr_t begin = (address + page - 1) & ~(page - 1);
  const std::uintptr_t end = (address + size) & ~(page - 1);
  // Advice only: where it fails the pages are mapped as they are written.
  if (begin < end) {
    (void)::madvise(data_ + (begin - address), end - begin,
                    MADV_POPULATE_WRITE);
  }
#endif
}

void Buffer::Grow(std::size_t size, std::size_t used) {
  char* const grown = static_cast<char*>(::operator new(size));
  if (used > 0) std::memcpy(grown, data_, used);
  ::operator delete(data_);
  data_ = grown;
  size_ = size;
}

}  // namespace sys
