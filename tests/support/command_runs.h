// The two commands run in this process on bytes held as a database file in
// memory, for the unit tests and the fuzz target. No GoogleTest here, so
// that the fuzz target shares them.
#ifndef MORVEX_TESTS_SUPPORT_COMMAND_RUNS_H_
#define MORVEX_TESTS_SUPPORT_COMMAND_RUNS_H_

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "base/input_file.h"
#include "base/platform.h"
#include "tests/support/captured_output.h"

// A file in memory: thousands of cases a second, and no name to clean up.
class MemoryFile {
 public:
  // Raises std::runtime_error when no file can be made.
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Makes the file hold |bytes| and nothing else.
  void hold(std::string_view bytes);

  // A reader of the file on a descriptor of its own, which outlives this.
  std::unique_ptr<InputFile> open() const;

 private:
  FileHandle handle_;
};

// The bytes as an open database file, with no name left behind.
std::unique_ptr<InputFile> openBytes(const std::string& bytes);

// What a command wrote, and the message it raised ("" when none).
struct CommandResult {
  std::string out = "";
  std::string error = "";
  bool operator==(const CommandResult&) const = default;
};

// For GoogleTest's messages; defined beside the tests' other helpers
// (test_support.cpp), as it needs GoogleTest's printer.
void PrintTo(const CommandResult& result, std::ostream* out);

// The two commands, each with a reader of its own on the file as it is
// held, into the emptied output. Only ErrorMessage is caught: anything else
// a command raises goes on to the caller. One for many runs: the fuzz
// target's, which makes no file per input.
class CommandRuns {
 public:
  void hold(std::string_view bytes) { file_.hold(bytes); }
  CommandResult list();
  CommandResult print(std::uint32_t uniqueID);

 private:
  template <typename Command>
  CommandResult run(Command command);

  MemoryFile file_;
  CapturedOutput output_;
};

// One run on |bytes|.
CommandResult listBytes(const std::string& bytes);
CommandResult printBytes(const std::string& bytes, std::uint32_t uniqueID);

#endif  // MORVEX_TESTS_SUPPORT_COMMAND_RUNS_H_
