// Helpers shared by the tests: temporary files, the commands run on bytes,
// and the built binary run as a separate process.
#ifndef MORVEX_TESTS_SUPPORT_TEST_SUPPORT_H_
#define MORVEX_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/input_file.h"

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

// For a thread that feeds a pipe: a reader that gives up early then makes
// its writes fail, not the test. Only the calling thread is changed.
void ignoreBrokenPipes();

// Writes |bytes| to |fd|; false when a write fails first.
bool feed(int fd, std::string_view bytes);

// What |fd| gives until its end.
std::string readAll(int fd);

// The bytes as an open database file, with no name left behind.
std::unique_ptr<InputFile> openBytes(const std::string& bytes);

// What a command wrote, and the message it raised ("" when none).
struct CommandResult {
  std::string out = "";
  std::string error = "";
  bool operator==(const CommandResult&) const = default;
};

void PrintTo(const CommandResult& result, std::ostream* out);

CommandResult listBytes(const std::string& bytes);
CommandResult printBytes(const std::string& bytes, std::uint32_t uniqueID);

// Each stream into a regular file of its own, read back into the outcome,
// unless it is sent elsewhere.
struct ToFiles {
  // Standard output to this path (/dev/full, say) or onto this descriptor
  // of the caller's instead, and then not read back.
  std::variant<std::monostate, const char*, int> output = {};
  // When set, standard error to this path instead, and then not read back.
  const char* errorPath = nullptr;
};

// How the test reads the pipe.
enum class PipeReader {
  // While the binary writes: a pipe holds less than a long text.
  Eager,
  // The binary gets the pipe non-blocking, and it is read only once it is
  // full or the binary has ended, as a host that falls behind reads it.
  Late,
  // The binary gets the pipe non-blocking and already full. It is read a
  // page once the binary waits or has ended, so that a longer write finds
  // room for only a part, and then read whole once it is full again or the
  // binary has ended. The bytes that filled it are not in |out|.
  FullFromTheStart,
};

// Standard output through a pipe, standard error into a file.
struct ThroughPipe {
  // Standard error through the same pipe, so that |out| shows both
  // interleaved in the order written, and |err| stays empty.
  bool withStandardError = false;
  PipeReader reader = PipeReader::Eager;
};

// Where a run of the built binary writes.
using Capture = std::variant<ToFiles, ThroughPipe>;

struct RunOptions {
  Capture capture = ToFiles{};
  // A descriptor of the caller's that becomes standard input instead of
  // /dev/null.
  int inputFd = -1;
  // The child's RLIMIT_DATA, RLIMIT_AS, RLIMIT_STACK and RLIMIT_FSIZE in
  // bytes, set before the binary starts; 0 for the limit of this process.
  std::size_t dataLimit = 0;
  std::size_t addressSpaceLimit = 0;
  std::size_t stackLimit = 0;
  std::size_t fileSizeLimit = 0;
  // Variables set for the binary, over the environment of this process.
  std::vector<std::pair<std::string, std::string>> environment = {};
  // When not 0, the system refuses the binary every unnamed file (open(2)
  // with O_TMPFILE) with this errno, as a file system without them does.
  int unnamedFileError = 0;
  // When |error| is not 0, every call of the system call |number| on a
  // descriptor from |descriptor| up fails with that errno and does nothing,
  // as a failing device can make it. The binary then starts with no
  // descriptor beyond the standard three, so that the numbers it gets are
  // known.
  struct FailingCall {
    long number = 0;
    int error = 0;
    int descriptor = 0;
  } failingCall = {};
  // A program that the binary runs under, given the binary's path and the
  // arguments, as peak_rss takes them: the binary's argv[0] is then its
  // path, and what is captured is the program's.
  const char* wrapper = nullptr;
  // When not 0, the seconds after which SIGALRM ends the binary, so that a
  // run that would wait for ever fails instead of hanging the suite.
  unsigned timeout = 0;
  // Standard descriptors that the binary starts with closed: bit n for
  // descriptor n.
  int closedDescriptors = 0;
};

// One run of the built binary, with argv[0] "morvex", in |directory|, and
// standard input at /dev/null unless |options| say otherwise.
struct Outcome {
  int status = 0;  // 128 plus the signal's number when one ended it.
  std::string out = "";
  std::string err = "";
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out);

Outcome runMorvex(const std::vector<std::string>& args,
                  const std::string& directory, const RunOptions& options = {});

#endif  // MORVEX_TESTS_SUPPORT_TEST_SUPPORT_H_
