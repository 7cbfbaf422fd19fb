#include "internal/sys/buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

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

Buffer::Buffer(std::size_t size)
    : data_(static_cast<char*>(std::malloc(size > 0 ? size : 1))), size_(size) {
  if (data_ == nullptr) throw std::bad_alloc();
  adviseLargePages(data_, size_);
}

Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Buffer::~Buffer() { std::free(data_); }

void Buffer::Grow(std::size_t size) {
  // realloc keeps every byte up to the old size; a large block it moves by
  // remapping its pages where the system can, without copying them.
  char* const grown = static_cast<char*>(std::realloc(data_, size));
  if (grown == nullptr) throw std::bad_alloc();
  data_ = grown;
  size_ = size;
}

}  // namespace sys
