// Helpers shared by the tests: temporary files, the commands run on bytes,
// and the built binary run as a separate process.
#ifndef MORVEX_TESTS_TEST_SUPPORT_H_
#define MORVEX_TESTS_TEST_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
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
  // Writes |bytes| to |name| inside the directory and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string readFile(const std::string& path);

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

// Where a run of the built binary writes.
enum class Capture {
  Files,    // Each stream into a regular file of its own.
  Pipe,     // Standard output through a pipe, standard error into a file.
  OnePipe,  // Both through one pipe, so that |out| shows them interleaved
            // in the order written, and |err| stays empty.
};

struct RunOptions {
  Capture capture = Capture::Files;
  // With Capture::Files, standard output goes here instead, and is not
  // read back.
  const char* outputPath = nullptr;
  // The child's RLIMIT_DATA in bytes, set before the binary starts; 0 for
  // the limit of this process.
  std::size_t dataLimit = 0;
  // With Capture::Files, standard error goes here instead (/dev/full, say),
  // and is not read back.
  const char* errorPath = nullptr;
  // Standard descriptors that the binary starts with closed: bit n for
  // descriptor n.
  int closedDescriptors = 0;
};

// One run of the built binary, with argv[0] "morvex", in |directory|, and
// standard input at /dev/null.
struct Outcome {
  int status = 0;  // 128 plus the signal's number when one ended it.
  std::string out = "";
  std::string err = "";
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out);

Outcome runMorvex(const std::vector<std::string>& args,
                  const std::string& directory, const RunOptions& options = {});

#endif  // MORVEX_TESTS_TEST_SUPPORT_H_
