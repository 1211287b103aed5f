// What the commands write, caught in a file in memory and read back: the
// tests and the fuzz target see exactly the bytes that a file gets.
#ifndef MORVEX_TESTS_SUPPORT_CAPTURED_OUTPUT_H_
#define MORVEX_TESTS_SUPPORT_CAPTURED_OUTPUT_H_

#include <memory>
#include <string>

#include "base/output_file.h"
#include "base/platform.h"

class CapturedOutput {
 public:
  // Raises std::runtime_error when no file can be made.
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  OutputFile& out() { return *out_; }

  // Everything written so far, what is still buffered included.
  std::string text();

  // Empties the file and the buffer, for the next command.
  void clear();

 private:
  FileHandle handle_;
  std::unique_ptr<OutputFile> out_;
};

// What |file| holds, read at offsets from its start to its size; raises
// std::runtime_error when it cannot be read whole.
std::string fileContents(const DatabaseFile& file);

#endif  // MORVEX_TESTS_SUPPORT_CAPTURED_OUTPUT_H_
