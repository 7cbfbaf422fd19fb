#ifndef KAVROLIN_INTERNAL_SYS_BUFFER_H_
#define KAVROLIN_INTERNAL_SYS_BUFFER_H_

#include <cstddef>
#include <memory>
#include <string>

namespace sys {

// Makes room for `size` bytes in `buffer` with one allocation, keeping its
// bytes. Where the system can back large buffers with large pages (2 MiB on
// Linux), asks it to do so for the new room: the first touch of a fresh page
// is what building a large text costs most, and a large page takes one fault
// where small ones take 512. Elsewhere it only reserves. Writes nothing.
void ReserveBuffer(std::string& buffer, std::size_t size);

// Returns room for `size` bytes in one allocation, which nothing fills
// first, asking for large pages as ReserveBuffer does. Throws
// std::bad_alloc where there is no room.
std::unique_ptr<char[]> NewBuffer(std::size_t size);

}  // namespace sys

#endif  // KAVROLIN_INTERNAL_SYS_BUFFER_H_
