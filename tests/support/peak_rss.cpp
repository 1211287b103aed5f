// Runs a program with its standard output on a pipe, and prints its exit
// status, the number of bytes it wrote and its peak resident size in KiB:
//
//   peak_rss PROGRAM [ARG...]
//
// A child's peak as wait4 reports it is never below the size of the process
// that it was forked from, so the size of a test binary would hide that of
// the program. This one stays small: it is linked statically and without
// sanitizers, and it forks before it allocates anything.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "tests/support/drain.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak_rss PROGRAM [ARG...]\n");
    return 2;
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    std::perror("peak_rss: pipe");
    return 1;
  }
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("peak_rss: fork");
    return 1;
  }
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execv(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  close(pipeFds[1]);
  unsigned long long written = 0;
  drain(pipeFds[0],
        [&written](const char*, std::size_t size) { written += size; });
  int status = 0;
  struct rusage usage = {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  int exitStatus =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%d %llu %ld\n", exitStatus, written, usage.ru_maxrss);
  return 0;
}
