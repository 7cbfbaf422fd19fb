/* Times two commands in strictly alternating runs, so that a change of load
 * on the machine touches both alike:
 *
 *   kavrolin_paired [OPTION...] RUNS COMMAND_A [ARG...] -- COMMAND_B [ARG...]
 *
 * Each command runs RUNS times in pairs, A before B in even pairs and after
 * it in odd ones, after RUNS / 10 warm-up pairs (at least 2), with standard
 * input and output on /dev/null and in the working directory it was started
 * in. A run is timed from the spawn to the end of the wait on a monotonic
 * clock. The options:
 *
 *   --pause=SECONDS  sleep that long before every timed run (not the
 *                    warm-up runs), so that each run starts on a machine
 *                    that has been idle: the cold case, where the first
 *                    touch of memory can cost far more than back to back
 *   --dir-a=DIR      run COMMAND_A in DIR (each command finds its own
 *   --dir-b=DIR      txt/banner.txt); the change of directory is made
 *                    before the clock starts
 *
 * Prints one line:
 *
 *   RATIO LOW HIGH A_MS B_MS
 *
 * RATIO is the median over the pairs of A's time divided by B's, LOW and
 * HIGH the first and third quartiles of those ratios, A_MS and B_MS the
 * median times in milliseconds. Exits with 1, naming the command, if a run
 * cannot start or does not exit with 0, or if a directory cannot be
 * entered. */

/* A feature-test macro, which the C library reserves for this use. */
// NOLINTNEXTLINE(bugprone-reserved-identifier)
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static const char kUsage[] =
    "usage: kavrolin_paired [--pause=SECONDS] [--dir-a=DIR] [--dir-b=DIR]\n"
    "                       RUNS COMMAND_A [ARG...] -- COMMAND_B [ARG...]\n";

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

/* Sleeps for `seconds`, resuming after interrupted calls. */
static void Pause(double seconds) {
  struct timespec left;
  left.tv_sec = (time_t)seconds;
  left.tv_nsec = (long)((seconds - (double)left.tv_sec) * 1e9);
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

/* Returns the text after `prefix` in `arg`, or NULL when it does not start
 * with it. */
static const char* OptionValue(const char* arg, const char* prefix) {
  const size_t length = strlen(prefix);
  return strncmp(arg, prefix, length) == 0 ? arg + length : NULL;
}

/* Runs the command once with standard input and output on /dev/null;
 * returns its wall time in seconds, or a negative number if it failed. */
static double TimeOnce(char** command, const posix_spawn_file_actions_t* io) {
  const double start = Now();
  pid_t pid;
  if (posix_spawnp(&pid, command[0], io, NULL, command, environ) != 0) {
    return -1.0;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0) {
  }
  const double elapsed = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return elapsed;
}

static int CompareDoubles(const void* a, const void* b) {
  const double x = *(const double*)a;
  const double y = *(const double*)b;
  return (x > y) - (x < y);
}

/* The value at `fraction` of the sorted `values` (0.5 is the median). */
static double Quantile(double* values, long count, double fraction) {
  qsort(values, (size_t)count, sizeof *values, CompareDoubles);
  const double at = fraction * (double)(count - 1);
  const long below = (long)at;
  const long above = below + 1 < count ? below + 1 : below;
  return values[below] + (values[above] - values[below]) * (at - (double)below);
}

int main(int argc, char** argv) {
  double pause = 0;
  const char* dirs[2] = {NULL, NULL};
  int first = 1;
  for (; first < argc && strncmp(argv[first], "--", 2) == 0 &&
         argv[first][2] != '\0';
       ++first) {
    const char* value;
    char* rest = NULL;
    if ((value = OptionValue(argv[first], "--pause=")) != NULL) {
      pause = strtod(value, &rest);
      if (rest == value || *rest != '\0' || !(pause >= 0 && pause < 3600)) {
        fputs(kUsage, stderr);
        return 2;
      }
    } else if ((value = OptionValue(argv[first], "--dir-a=")) != NULL) {
      dirs[0] = value;
    } else if ((value = OptionValue(argv[first], "--dir-b=")) != NULL) {
      dirs[1] = value;
    } else {
      fputs(kUsage, stderr);
      return 2;
    }
  }
  argc -= first - 1;
  argv += first - 1;
  char* end = NULL;
  const long runs = argc > 1 ? strtol(argv[1], &end, 10) : 0;
  int split = 0;
  for (int k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "--") == 0) {
      split = k;
      break;
    }
  }
  if (argc < 5 || end == argv[1] || *end != '\0' || runs < 1 || split < 3 ||
      split == argc - 1) {
    fputs(kUsage, stderr);
    return 2;
  }
  argv[split] = NULL;
  char** commands[2] = {argv + 2, argv + split + 1};
  /* Relative directories are taken from where the timer started. */
  const int home = dirs[0] != NULL || dirs[1] != NULL
                       ? open(".", O_RDONLY | O_DIRECTORY)
                       : -1;
  if ((dirs[0] != NULL || dirs[1] != NULL) && home < 0) {
    perror("kavrolin_paired: .");
    return 1;
  }

  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                   0);

  double* times[2] = {malloc((size_t)runs * sizeof(double)),
                      malloc((size_t)runs * sizeof(double))};
  double* ratios = malloc((size_t)runs * sizeof(double));
  if (times[0] == NULL || times[1] == NULL || ratios == NULL) return 1;
  const long warmup = runs / 10 > 2 ? runs / 10 : 2;
  for (long run = -warmup; run < runs; ++run) {
    for (int step = 0; step < 2; ++step) {
      const int which = (int)((run & 1) ^ step);
      if (home >= 0 && (fchdir(home) != 0 ||
                        (dirs[which] != NULL && chdir(dirs[which]) != 0))) {
        fprintf(stderr, "kavrolin_paired: cannot enter %s\n",
                dirs[which] != NULL ? dirs[which] : ".");
        return 1;
      }
      if (run >= 0 && pause > 0) Pause(pause);
      const double elapsed = TimeOnce(commands[which], &io);
      if (elapsed < 0) {
        fprintf(stderr, "kavrolin_paired: %s did not run or failed\n",
                commands[which][0]);
        return 1;
      }
      if (run >= 0) times[which][run] = elapsed;
    }
    if (run >= 0) ratios[run] = times[0][run] / times[1][run];
  }
  const double low = Quantile(ratios, runs, 0.25);
  const double high = Quantile(ratios, runs, 0.75);
  const double ratio = Quantile(ratios, runs, 0.5);
  printf("%.4f %.4f %.4f %.4f %.4f\n", ratio, low, high,
         Quantile(times[0], runs, 0.5) * 1000,
         Quantile(times[1], runs, 0.5) * 1000);
  return 0;
}
