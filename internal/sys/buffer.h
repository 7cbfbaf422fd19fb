#ifndef KAVROLIN_INTERNAL_SYS_BUFFER_H_
#define KAVROLIN_INTERNAL_SYS_BUFFER_H_

#include <cstddef>
#include <string>

namespace sys {

// Makes room for `size` bytes in `buffer` with one allocation, keeping its
// bytes. Where the system can back large buffers with large pages (2 MiB on
// Linux), asks it to do so for the new room: the first touch of a fresh page
// is what building a large text costs most, and a large page takes one fault
// where small ones take 512. Elsewhere it only reserves. Writes nothing.
void ReserveBuffer(std::string& buffer, std::size_t size);

// Room for bytes in one piece of memory that nothing fills first, and that
// can grow keeping its bytes, with large pages asked for as ReserveBuffer
// does. Moves, never copies.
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

  // Makes room for `size` bytes, keeping those there. Throws
  // std::bad_alloc where there is none, leaving the buffer as it was.
  // REQUIRES: size >= size().
  void Grow(std::size_t size);

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace sys

#endif  // KAVROLIN_INTERNAL_SYS_BUFFER_H_
