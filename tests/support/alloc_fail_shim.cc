// Replaces the global operator new and operator delete, in all their forms,
// of the program it is linked into (the test build kavrolin_alloc_fail), to
// count the allocations from the start of the process and to make chosen
// ones fail. The environment says which:
//
//   KAVROLIN_ALLOC_FAIL_AT=N     allocation N, counted from 1, fails
//   KAVROLIN_ALLOC_FAIL_FROM=1   ... and so does every allocation after it
//   KAVROLIN_ALLOC_COUNT_FILE=P  at exit, the file P gets one line
//                                "allocations A failed F": how many
//                                allocations were asked for, and how many
//                                of them failed
//   KAVROLIN_ALLOC_NO_POOL=1     memory was short from the start, so the C++
//                                runtime has no emergency pool for
//                                exceptions: once an allocation has failed,
//                                an exception gets memory only if some was
//                                given back since (by operator delete or
//                                by a new-handler that was called), and
//                                otherwise ends the process through
//                                std::terminate, as the runtime does when
//                                both its heap and its pool are empty
//
// A failed allocation behaves as the standard operator new does when the
// heap is full: while a new-handler is set it is called and the allocation
// tried again (a real try, unless every allocation from N on fails); without
// one, the throwing forms throw std::bad_alloc and the nothrow forms return
// nullptr. Nothing here allocates through operator new, and the environment
// is read with getenv, which allocates nothing. The runtime's allocation of
// exceptions is reached through the linker's --wrap of
// __cxa_allocate_exception, where the build has it
// (KAVROLIN_ALLOC_WRAPS_EXCEPTIONS); without it, KAVROLIN_ALLOC_NO_POOL
// changes nothing.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>

namespace {

struct Settings {
  bool read = false;
  std::uint64_t failAt = 0;  // 0: none fails
  bool failFrom = false;
  bool noPool = false;
  const char* countFile = nullptr;
};

Settings settings;
std::uint64_t allocations = 0;
std::uint64_t failures = 0;
// Whether memory was given back after the first failure.
bool releasedSinceFailure = false;

// Returns the decimal number `text`, or 0 when it is missing or not one.
std::uint64_t number(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  std::uint64_t value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(*text - '0');
  }
  return value;
}

// The environment is complete before the first allocation: the C library
// sets it up before any initializer of the program runs.
const Settings& currentSettings() {
  if (!settings.read) {
    settings.read = true;
    settings.failAt = number(getenv("KAVROLIN_ALLOC_FAIL_AT"));
    settings.failFrom = number(getenv("KAVROLIN_ALLOC_FAIL_FROM")) == 1;
    settings.noPool = number(getenv("KAVROLIN_ALLOC_NO_POOL")) == 1;
    settings.countFile = getenv("KAVROLIN_ALLOC_COUNT_FILE");
  }
  return settings;
}

void* rawAllocate(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return malloc(size);
  void* memory = nullptr;
  return posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
}

// Returns the memory of allocation number ++allocations, or nullptr once
// the new-handler is unset and the allocation still fails. The handler may
// throw.
void* allocate(std::size_t size, std::size_t alignment) {
  const Settings& s = currentSettings();
  const std::uint64_t current = ++allocations;
  const bool chosen = s.failAt > 0 && (current == s.failAt ||
                                       (s.failFrom && current > s.failAt));
  if (chosen) ++failures;
  // Only when every allocation from the chosen one on fails does a try
  // after the new-handler fail too.
  bool injected = chosen;
  for (;;) {
    void* memory = injected ? nullptr : rawAllocate(size, alignment);
    if (memory != nullptr) return memory;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    // A new-handler makes memory available, or throws, or ends the
    // process; the program's releases its reserve and throws.
    releasedSinceFailure = true;
    handler();
    injected = chosen && s.failFrom;
  }
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  void* memory = allocate(size, alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  try {
    return allocate(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

// Appends the decimal digits of `value` at `end`; returns the new end.
char* appendNumber(char* end, std::uint64_t value) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *end++ = digits[--count];
  return end;
}

char* appendText(char* end, const char* text) {
  while (*text != '\0') *end++ = *text++;
  return end;
}

// Writes the count file when the process exits through exit() or a return
// from main; its destructor is registered before main runs.
struct CountReport {
  ~CountReport() {
    const Settings& s = currentSettings();
    if (s.countFile == nullptr || *s.countFile == '\0') return;
    char line[80];
    char* end = appendText(line, "allocations ");
    end = appendNumber(end, allocations);
    end = appendText(end, " failed ");
    end = appendNumber(end, failures);
    *end++ = '\n';
    const int fd =
        open(s.countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char* next = line;
    while (next < end) {
      const ssize_t written = write(fd, next, static_cast<size_t>(end - next));
      if (written <= 0) break;
      next += written;
    }
    close(fd);
  }
};

CountReport countReport;

constexpr std::size_t kPlain = 0;

void release(void* memory) noexcept {
  if (memory != nullptr && failures > 0) releasedSinceFailure = true;
  free(memory);
}

}  // namespace

#ifdef KAVROLIN_ALLOC_WRAPS_EXCEPTIONS
// The runtime's own allocation of an exception, and the linker's name for
// the calls to it that go through the wrapper below. --wrap gives both their
// names, which the runtime's reserved one makes reserved too.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" void* __real___cxa_allocate_exception(std::size_t size) noexcept;
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" void* __wrap___cxa_allocate_exception(std::size_t size) noexcept {
  if (currentSettings().noPool && failures > 0 && !releasedSinceFailure) {
    std::terminate();
  }
  return __real___cxa_allocate_exception(size);
}
#endif

void* operator new(std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  release(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
  release(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  release(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  release(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  release(memory);
}
void operator delete(void* memory, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  release(memory);
}
void operator delete[](void* memory, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  release(memory);
}
