// The commands in this process, on a file in memory (test_platform.h says
// what that is on each system).
#include "tests/support/command_runs.h"

#include <stdexcept>

#include "base/error_message.h"
#include "commands/list_records.h"
#include "commands/print_record.h"
#include "tests/support/test_platform.h"

MemoryFile::MemoryFile() : handle_(makeMemoryFile("database.pdb")) {}

MemoryFile::~MemoryFile() { closeHandle(handle_); }

void MemoryFile::hold(std::string_view bytes) {
  emptyFile(handle_);
  if (!WrittenFile(handle_).writeAll(bytes.data(), bytes.size())) {
    throw std::runtime_error("cannot write a file in memory");
  }
}

std::unique_ptr<InputFile> MemoryFile::open() const {
  // The reader reads at offsets only, so a duplicate serves as well as the
  // file opened afresh.
  return std::make_unique<InputFile>(DatabaseFile(duplicateHandle(handle_)));
}

std::unique_ptr<InputFile> openBytes(const std::string& bytes) {
  MemoryFile file;
  file.hold(bytes);
  // The reader's duplicate descriptor keeps the contents alive when |file| closes its own on
  // return.
  return file.open();
}

template <typename Command>
CommandResult CommandRuns::run(Command command) {
  std::unique_ptr<InputFile> file = file_.open();
  output_.clear();
  CommandResult result;
  try {
    command(*file, output_.out());
  } catch (const ErrorMessage& error) {
    result.error = error.message;
  }
  // Read after an ErrorMessage too, so the result keeps whatever the command wrote before it
  // failed.
  result.out = output_.text();
  return result;
}

CommandResult CommandRuns::list() {
  return run([](InputFile& file, OutputFile& out) { listRecords(file, out); });
}

CommandResult CommandRuns::print(std::uint32_t uniqueID) {
  return run([uniqueID](InputFile& file, OutputFile& out) {
    printRecord(file, uniqueID, out);
  });
}

CommandResult listBytes(const std::string& bytes) {
  CommandRuns runs;
  runs.hold(bytes);
  return runs.list();
}

CommandResult printBytes(const std::string& bytes, std::uint32_t uniqueID) {
  CommandRuns runs;
  runs.hold(bytes);
  return runs.print(uniqueID);
}
