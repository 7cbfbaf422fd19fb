/* Counts the page faults of a command as the system accounts them:
 *
 *   kavrolin_faults RUNS COMMAND [ARG...]
 *
 * Runs the command RUNS times, one after another, with standard input and
 * output on /dev/null and in the working directory it was started in, and
 * prints the median over the runs of the page faults of each (minor and
 * major, from the resource usage that wait4 reports for the finished
 * child). Every page that a program touches first costs one, dearer on a
 * virtual machine than on bare hardware, so at start-up the count explains
 * much of a difference in time. Exits with 1, naming the command, if a run
 * cannot start or does not exit with 0. */

/* A feature-test macro, which the C library reserves for this use. */
// NOLINTNEXTLINE(bugprone-reserved-identifier)
#define _DEFAULT_SOURCE

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static int CompareLongs(const void* a, const void* b) {
  const long x = *(const long*)a;
  const long y = *(const long*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  char* end = NULL;
  const long runs = argc > 2 ? strtol(argv[1], &end, 10) : 0;
  if (argc < 3 || end == argv[1] || *end != '\0' || runs < 1) {
    fputs("usage: kavrolin_faults RUNS COMMAND [ARG...]\n", stderr);
    return 2;
  }
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                   0);
  long* faults = malloc((size_t)runs * sizeof *faults);
  if (faults == NULL) return 1;
  for (long run = 0; run < runs; ++run) {
    pid_t pid;
    int status = 0;
    struct rusage usage;
    if (posix_spawnp(&pid, argv[2], &io, NULL, argv + 2, environ) != 0 ||
        wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      fprintf(stderr, "kavrolin_faults: %s did not run or failed\n", argv[2]);
      return 1;
    }
    faults[run] = usage.ru_minflt + usage.ru_majflt;
  }
  qsort(faults, (size_t)runs, sizeof *faults, CompareLongs);
  printf("%ld\n", faults[runs / 2]);
  return 0;
}
