// Descriptor output with write(2), and the e command's file.
#include "cli/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t BufferSize = 64 * 1024;

}  // namespace

OutputBuffer::OutputBuffer(int fd) : fd_(fd), buffer_(new char[BufferSize]) {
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
  std::size_t room = static_cast<std::size_t>(epptr() - pptr());
  if (n > room) {
    drain();
    if (n >= BufferSize) {
      writeAll(text, n);
      return count;
    }
  }
  std::memcpy(pptr(), text, n);
  pbump(static_cast<int>(n));
  return count;
}

int OutputBuffer::sync() {
  drain();
  return failed_ ? -1 : 0;
}

OutputFile::~OutputFile() { close(); }

bool OutputFile::open(const char* path) {
  fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
  if (fd_ < 0) {
    return false;
  }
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
