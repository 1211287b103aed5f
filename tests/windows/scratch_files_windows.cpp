// The tests' files in memory on Windows: the command output caught
// (captured_output.h) and the database held (command_runs.h), each in a
// temporary file that the system deletes when it is closed, where Linux
// has memfds (captured_output.cpp, command_runs.cpp).
#include <io.h>
#include <stdio.h>

#include <stdexcept>

#include "base/platform.h"
#include "tests/support/captured_output.h"
#include "tests/support/command_runs.h"

namespace {

int scratchFile() {
  TemporaryFile file;
  if (!file.create()) {
    throw std::runtime_error("cannot make a temporary file");
  }
  return _dup(static_cast<int>(file.handOn().handle()));
}

// Empties |fd| and writes from its start again.
void rewind(int fd) {
  if (_chsize_s(fd, 0) != 0 || _lseeki64(fd, 0, SEEK_SET) != 0) {
    throw std::runtime_error("cannot empty a temporary file");
  }
}

}  // namespace

CapturedOutput::CapturedOutput() : fd_(scratchFile()), file_(FileHandle{fd_}) {
  out_ = std::make_unique<OutputFile>(file_, true);
}

CapturedOutput::~CapturedOutput() {
  out_.reset();
  _close(fd_);
}

std::string CapturedOutput::text() {
  out_->flush();
  const DatabaseFile read(FileHandle{_dup(fd_)});
  std::string bytes(read.size(), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::ptrdiff_t n =
        read.readAt(bytes.data() + done, bytes.size() - done, done);
    if (n <= 0) {
      throw std::runtime_error("cannot read the output back");
    }
    done += static_cast<std::size_t>(n);
  }
  // Reading at offsets moved the file's position; writes go on at its end.
  _lseeki64(fd_, 0, SEEK_END);
  return bytes;
}

void CapturedOutput::clear() {
  out_ = std::make_unique<OutputFile>(file_, true);
  rewind(fd_);
}

MemoryFile::MemoryFile() : fd_(scratchFile()) {}

MemoryFile::~MemoryFile() { _close(fd_); }

void MemoryFile::hold(std::string_view bytes) {
  rewind(fd_);
  if (!WrittenFile(FileHandle{fd_}).writeAll(bytes.data(), bytes.size())) {
    throw std::runtime_error("cannot write a temporary file");
  }
}

std::unique_ptr<InputFile> MemoryFile::open() const {
  int fd = _dup(fd_);
  if (fd < 0) {
    throw std::runtime_error("cannot duplicate a temporary file");
  }
  return std::make_unique<InputFile>(DatabaseFile(FileHandle{fd}));
}
