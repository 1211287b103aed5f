// The commands in this process, on a memfd; on Windows, on the file of
// tests/windows/memory_file_windows.cpp.
#include "tests/support/command_runs.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <stdexcept>

#include "base/error_message.h"
#include "commands/list_records.h"
#include "commands/print_record.h"

#ifndef _WIN32
MemoryFile::MemoryFile() : fd_(::memfd_create("database.pdb", MFD_CLOEXEC)) {
  if (fd_ < 0) {
    throw std::runtime_error("cannot make a memfd");
  }
}

MemoryFile::~MemoryFile() { ::close(fd_); }

void MemoryFile::hold(std::string_view bytes) {
  if (::ftruncate(fd_, 0) != 0) {
    throw std::runtime_error("cannot empty a memfd");
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(done));
    if (n <= 0) {
      throw std::runtime_error("cannot write a memfd");
    }
    done += static_cast<std::size_t>(n);
  }
}

std::unique_ptr<InputFile> MemoryFile::open() const {
  // The reader reads at offsets only, so a duplicate serves as well as the
  // file opened afresh.
  int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    throw std::runtime_error("cannot duplicate a memfd");
  }
  return std::make_unique<InputFile>(DatabaseFile(FileHandle{fd}));
}
#endif

std::unique_ptr<InputFile> openBytes(const std::string& bytes) {
  MemoryFile file;
  file.hold(bytes);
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
