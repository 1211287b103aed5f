// Descriptor output with write(2), and the e command's file.
#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t BufferSize = 128 * 1024;

bool isRegularFile(int fd) {
  struct stat status;
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

OutputBuffer::OutputBuffer(int fd)
    : fd_(fd),
      gather_(isRegularFile(fd)),
      buffer_(allocatePageBuffer<char>(BufferSize)) {
  setp(buffer_.get(), buffer_.get() + BufferSize);
}

OutputBuffer::~OutputBuffer() { drain(); }

void OutputBuffer::writeAll(const char* bytes, std::size_t count) {
  while (count > 0 && !failed_) {
    ssize_t done = ::write(fd_, bytes, count);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      failed_ = true;
      break;
    }
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
}

void OutputBuffer::drain() {
  writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buffer_.get(), buffer_.get() + BufferSize);
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  drain();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize OutputBuffer::xsputn(const char* text, std::streamsize count) {
  std::size_t n = static_cast<std::size_t>(count);
  if (!gather_ && n >= BufferSize) {
    drain();
    writeAll(text, n);
    return count;
  }
  for (;;) {
    std::size_t part = std::min(n, static_cast<std::size_t>(epptr() - pptr()));
    std::memcpy(pptr(), text, part);
    pbump(static_cast<int>(part));
    text += part;
    n -= part;
    if (n == 0) {
      return count;
    }
    drain();
  }
}

int OutputBuffer::sync() {
  drain();
  return failed_ ? -1 : 0;
}

OutputFile::~OutputFile() { close(); }

bool OutputFile::open(const char* path, const InputFile& database) {
  // Emptied only once it is known not to be the database.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0664);
  if (fd < 0) {
    return false;
  }
  if (database.isSameFile(fd) ||
      (isRegularFile(fd) && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  buffer_.reset(new OutputBuffer(fd_));
  return true;
}

bool OutputFile::close() {
  if (fd_ < 0) {
    return true;
  }
  buffer_->pubsync();
  bool written = !buffer_->failed();
  buffer_.reset();
  if (::close(fd_) != 0) {
    written = false;
  }
  fd_ = -1;
  return written;
}
