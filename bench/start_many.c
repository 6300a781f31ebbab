/* Starts a program many times in a row and prints the wall time of all the
   runs and the processor time (user and system) that the runs themselves
   took, in nanoseconds: start_many COUNT INPUT PROGRAM [ARGUMENTS...]. Each
   run reads INPUT as its standard input and writes to /dev/null, and is
   waited for before the next starts; a run that fails ends the measurement
   with status 1. No shell stands between: the time is the programs'. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static int runOnce(const char* input, char** argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = 1;
  if (posix_spawn(&pid, argv[0], &actions, NULL, argv, environ) == 0) {
    while (waitpid(pid, &status, 0) < 0) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: start_many COUNT INPUT PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const long count = atol(argv[1]);
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (long i = 0; i < count; ++i) {
    if (!runOnce(argv[2], argv + 3)) return 1;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  struct rusage children;
  getrusage(RUSAGE_CHILDREN, &children);
  const long long processor = ((long long)children.ru_utime.tv_sec + children.ru_stime.tv_sec) * 1000000000LL +
                              ((long long)children.ru_utime.tv_usec + children.ru_stime.tv_usec) * 1000LL;
  printf("%lld %lld\n", (long long)(end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec),
         processor);
  return 0;
}
