// without_threads PROGRAM [ARGS...]: runs PROGRAM where the system refuses
// it every new thread (see refuse_threads.h). Exit status 125 when the
// refusal cannot be set up, 127 when PROGRAM does not start.
#include <unistd.h>

#include <cstdio>

#include "tests/support/refuse_threads.h"

int main(int argc, char **argv) {
  if (argc < 2) return std::fputs("usage: without_threads PROGRAM [ARGS...]\n", stderr), 125;
  if (!testing_support::RefuseNewThreads()) return std::perror("without_threads: seccomp"), 125;
  execv(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
