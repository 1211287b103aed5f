// The output file in memory.
#include "tests/support/captured_output.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

CapturedOutput::CapturedOutput()
    : fd_(::memfd_create("output.txt", MFD_CLOEXEC)), file_(FileHandle{fd_}) {
  if (fd_ < 0) {
    throw std::runtime_error("cannot make a memfd for the output");
  }
  out_ = std::make_unique<OutputFile>(file_, true);
}

CapturedOutput::~CapturedOutput() {
  out_.reset();
  ::close(fd_);
}

std::string CapturedOutput::text() {
  out_->flush();
  struct stat status;
  if (::fstat(fd_, &status) != 0) {
    throw std::runtime_error("cannot stat the output's memfd");
  }
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(done));
    if (n <= 0) {
      throw std::runtime_error("cannot read the output's memfd back");
    }
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

void CapturedOutput::clear() {
  out_ = std::make_unique<OutputFile>(file_, true);
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
    throw std::runtime_error("cannot empty the output's memfd");
  }
}
