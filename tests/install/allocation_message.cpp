// Prints the message that the tests expect when memory runs out, from the
// fixtures, so that the man-page check takes it from the tests rather than
// from the sources under test.
#include <cstdio>

#include "tests/support/fixtures.h"

int main() {
  std::printf("%s\n", fixtures::AllocationMessage.c_str());
  return 0;
}
