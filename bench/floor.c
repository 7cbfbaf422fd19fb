/* The floor of the whole-process benchmark: writes the number of bytes given
 * to standard output with one write loop and exits. Nothing that prints
 * those bytes can start and finish faster, so kavrolin's time on a banner is
 * compared with this program's time on the size of kavrolin's output.
 *
 *   kavrolin_floor BYTES [large]
 *
 * The buffer comes from malloc and is filled with memset. With "large", a
 * buffer of 2 MiB or more is aligned to 2 MiB and advised onto large pages
 * first (Linux only; elsewhere the word is accepted and changes nothing), the
 * best case of the output reservation that kavrolin makes for large texts. */

/* A feature-test macro, which the C library reserves for this use. */
// NOLINTNEXTLINE(bugprone-reserved-identifier)
#define _DEFAULT_SOURCE

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

static const char kUsage[] = "usage: kavrolin_floor BYTES [large]\n";

static int ParseSize(const char* text, size_t* size) {
  size_t value = 0;
  if (*text == '\0') return 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return 0;
    const size_t digit = (size_t)(*text - '0');
    if (value > ((size_t)-1 - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  *size = value;
  return 1;
}

static char* Allocate(size_t size, int large) {
  const size_t kLargePage = (size_t)2 << 20;
  if (!large || size < kLargePage) return malloc(size > 0 ? size : 1);
  void* buffer = NULL;
  if (posix_memalign(&buffer, kLargePage, size) != 0) return NULL;
#ifdef MADV_HUGEPAGE
  /* Advice only: a kernel that refuses it leaves the buffer as it was. */
  (void)madvise(buffer, size & ~(kLargePage - 1), MADV_HUGEPAGE);
#endif
  return buffer;
}

int main(int argc, char** argv) {
  size_t size = 0;
  const int large = argc == 3 && strcmp(argv[2], "large") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !large) ||
      !ParseSize(argv[1], &size)) {
    (void)!write(STDERR_FILENO, kUsage, sizeof kUsage - 1);
    return 2;
  }
  char* buffer = Allocate(size, large);
  if (buffer == NULL) return 1;
  memset(buffer, 'x', size);
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote = write(STDOUT_FILENO, buffer + done, size - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    done += (size_t)wrote;
  }
  return 0;
}
