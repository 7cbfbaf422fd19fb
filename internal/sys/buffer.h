#ifndef KAVROLIN_INTERNAL_SYS_BUFFER_H_
#define KAVROLIN_INTERNAL_SYS_BUFFER_H_

#include <cstddef>
#include <string>

namespace sys {

// Makes room for `size` bytes in `buffer` with one allocation, keeping its
// bytes. Writes nothing.
void ReserveBuffer(std::string& buffer, std::size_t size);

// Room for bytes in one piece of memory that nothing fills first, and that
// can grow keeping its bytes. Moves, never copies.
//
// Large buffers take small pages, as every allocation does by default. Large
// pages (2 MiB, on Linux where asked for with madvise) make a warm run of a
// large banner about four times as fast, but where the system has been idle
// for a few seconds each of them is a slow fault on a virtual machine that
// hands its free memory back to the host: a single run, as a user starts
// one, then takes two to four times as long as with small pages.
class Buffer {
 public:
  Buffer() = default;
  // Room for `size` bytes. Throws std::bad_alloc where there is none.
  explicit Buffer(std::size_t size);
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  ~Buffer();

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

  // Maps the pages of the first `size` bytes, which are to be written next,
  // in one call where the system has one for it (Linux 5.14 and later): a
  // fault for each small page at its first write costs more. Elsewhere,
  // and where the kernel refuses, it does nothing, and the pages are mapped
  // at their first write. Writes nothing that can be seen.
  // REQUIRES: size <= size().
  void Prefault(std::size_t size) const;

  // Makes room for `size` bytes, keeping the first `used`. Throws
  // std::bad_alloc where there is none, leaving the buffer as it was.
  // REQUIRES: used <= size() and used <= size.
  void Grow(std::size_t size, std::size_t used);

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace sys

#endif  // KAVROLIN_INTERNAL_SYS_BUFFER_H_
