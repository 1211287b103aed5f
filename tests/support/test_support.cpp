// The shared test helpers.
#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "base/platform.h"
#include "tests/support/command_runs.h"
#include "tests/support/file_io.h"
#include "tests/support/test_platform.h"

// Gives the tests a scratch folder that lasts as long as its object, reproducible pseudo-random
// bytes and text, a comparison that says where two strings part, and whole-buffer writing and
// reading on bare runtime descriptors. The descriptor helpers go through the platform's
// WrittenFile and DatabaseFile, so the tests use the same stream code as those classes.
TempDir::TempDir() : path_(makeTemporaryFolder()) {}

TempDir::~TempDir() {
  // Taking the error code keeps remove_all from throwing a filesystem error out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name,
                           const std::string& bytes) const {
  std::string file = path_ + "/" + name;
  saveFile(file, bytes);
  return file;
}

std::string unrepeatingBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  // The + 1 starts seed 0 at 1; from 0 the shifts and XORs below would yield only zeros.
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
      // Turns 0x00, 0x01 and 0x0A into 0x20, 0x21 and 0x2A, none of them a terminator, and keeps
      // the length.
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
  // With both ends given, the search stops at the shorter string: "abc" against "ab" parts at byte
  // 2.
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

bool feed(int fd, std::string_view bytes) {
  return WrittenFile(FileHandle{fd}).writeAll(bytes.data(), bytes.size());
}

std::string readAll(int fd) {
  // Through a handle of its own, which goes at the end; |fd| stays open.
  const DatabaseFile stream(duplicateHandle(FileHandle{fd}));
  std::string bytes;
  char block[64 * 1024];
  std::ptrdiff_t n;
  // A pipe may give less than a full block, so a short read does not end the loop.
  while ((n = stream.readStream(block, sizeof block)) > 0) {
    bytes.append(block, static_cast<std::size_t>(n));
  }
  return bytes;
}
