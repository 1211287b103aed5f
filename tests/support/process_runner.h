// The built binary run as a separate process: where its streams go, the
// limits and failures it meets, and what it wrote.
#ifndef MORVEX_TESTS_SUPPORT_PROCESS_RUNNER_H_
#define MORVEX_TESTS_SUPPORT_PROCESS_RUNNER_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>
#include <variant>
#include <vector>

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
  // When not 0, the system refuses the binary Landlock with this errno, as
  // a kernel without it (ENOSYS) or with it turned off (EOPNOTSUPP) does.
  int landlockError = 0;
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

// Whether the binary runs under an emulator (a cross build's, MORVEX_EMULATOR),
// where resource limits and peak sizes are the emulator's, not the binary's.
bool underEmulator();

// Whether |unnamedFileError| and |failingCall| can be had: the filter of
// system calls that makes them knows only the calls of x86-64 and arm64,
// and only for a binary that makes its calls itself.
bool systemCallsCanBeFailed();

Outcome runMorvex(const std::vector<std::string>& args,
                  const std::string& directory, const RunOptions& options = {});

#endif  // MORVEX_TESTS_SUPPORT_PROCESS_RUNNER_H_
