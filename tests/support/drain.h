// Reads a descriptor to its end, for the tests' pipes and the peak-RSS
// wrapper. A header alone: the wrapper links nothing of the tests.
#ifndef MORVEX_TESTS_SUPPORT_DRAIN_H_
#define MORVEX_TESTS_SUPPORT_DRAIN_H_

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Gives |take| each block that |fd| yields, until its end or an error; a
// read that a signal interrupts is tried again.
template <typename Take>
void drain(int fd, Take take) {
  char block[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    take(block, static_cast<std::size_t>(n));
  }
}

#endif  // MORVEX_TESTS_SUPPORT_DRAIN_H_
