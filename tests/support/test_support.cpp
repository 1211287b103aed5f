// The shared test helpers.
#include "tests/support/test_support.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "tests/support/command_runs.h"
#include "tests/support/drain.h"
#include "tests/support/file_io.h"

// The Windows build's unit tests use only the bytes' helpers; what is about
// directories, pipes and descriptors is POSIX's.
#ifndef _WIN32
TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so |pattern| must be a writable buffer, and it holds
  // the real name only after the call.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "morvex-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code reports a failure without throwing: an exception that left a
  // destructor would end the whole test program.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name,
                           const std::string& bytes) const {
  std::string file = path_ + "/" + name;
  saveFile(file, bytes);
  return file;
}
#endif

std::string unrepeatingBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  // The product wraps modulo 2^32. A zero state would stay zero through the shifts and xors, and
  // the + 1 keeps seed 0 from it: that seed starts at 1 and reaches 0x42021 after one round, whose
  // top byte, 0x00, comes first.
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string unrepeatingText(std::size_t size, std::uint32_t seed) {
  std::string text = unrepeatingBytes(size, seed);
  for (char& c : text) {
    if (c == '\0' || c == '\x01' || c == '\n') {
      // Moves the three out of the excluded set: 0x00 becomes 0x20, 0x01 becomes 0x21 and 0x0A
      // becomes 0x2A.
      c = static_cast<char>(c + 0x20);
    }
  }
  return text;
}

testing::AssertionResult sameBytes(const std::string& expected,
                                   const std::string& actual) {
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  auto parted = std::mismatch(expected.begin(), expected.end(), actual.begin(),
                              actual.end());
  return testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size()
         << " were expected, first different at byte "
         << parted.first - expected.begin();
}

void PrintTo(const CommandResult& result, std::ostream* out) {
  *out << "{out " << testing::PrintToString(result.out) << ", error "
       << testing::PrintToString(result.error) << "}";
}

#ifndef _WIN32
void ignoreBrokenPipes() {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // A blocked SIGPIPE stays pending instead of ending the process, and the write returns EPIPE,
  // which feed reports as false.
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
}

bool feed(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      return false;
    }
    // A write to a pipe may take only a part, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string readAll(int fd) {
  std::string bytes;
  drain(fd, [&bytes](const char* block, std::size_t size) {
    bytes.append(block, size);
  });
  return bytes;
}
#endif
