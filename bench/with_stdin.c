/* Runs a program with a file as its standard input:
 *
 *   kavrolin_with_stdin FILE PROGRAM [ARG...]
 *
 * The comparison benchmark needs it for tools that read their text only from
 * standard input, since hyperfine gives the commands it runs an empty
 * standard input and a shell in between would cost more than the banner. It
 * opens FILE, puts it on descriptor 0 and replaces itself with PROGRAM, so
 * its own cost is one extra exec, which the benchmark measures and takes
 * off. */

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: kavrolin_with_stdin FILE PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  if (fd != STDIN_FILENO) {
    if (dup2(fd, STDIN_FILENO) < 0) {
      perror("dup2");
      return 1;
    }
    close(fd);
  }
  execvp(argv[2], argv + 2);
  perror(argv[2]);
  return 127;
}
