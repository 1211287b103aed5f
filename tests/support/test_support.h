// Helpers shared by the tests: temporary folders, bytes that never repeat,
// a comparison of bytes, and what the tests' pipes need (with
// test_platform.h, the system's share of it).
#ifndef MORVEX_TESTS_SUPPORT_TEST_SUPPORT_H_
#define MORVEX_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/test_platform.h"

// A fresh directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes |bytes| to |name| inside the directory and returns its path;
  // std::runtime_error when it cannot.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// Bytes that never repeat in a period as short as a buffer: a writer or a
// reader that drops, doubles or reorders a block changes them, which it
// would not with one repeated byte. Each |seed| gives other bytes. Those of
// unrepeatingBytes take every value; those of unrepeatingText every value
// but the terminators 0x00, 0x01 and 0x0A, so that they are one text, one
// line and one written form.
std::string unrepeatingBytes(std::size_t size, std::uint32_t seed = 1);
std::string unrepeatingText(std::size_t size, std::uint32_t seed = 1);

// Equal byte strings; else where they part, which tells more of a writer's
// fault than two long strings printed whole.
testing::AssertionResult sameBytes(const std::string& expected,
                                   const std::string& actual);

// Writes |bytes| to |fd|, a descriptor of the C runtime, as the platform
// writes; false when a write fails first.
bool feed(int fd, std::string_view bytes);

// What |fd| gives until its end.
std::string readAll(int fd);

#endif  // MORVEX_TESTS_SUPPORT_TEST_SUPPORT_H_
