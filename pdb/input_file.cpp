// The buffered database reader over open(2) and pread(2).
#include "pdb/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Large enough that a listing seeks inside the buffer almost always, small
// enough to keep the whole process within a few MiB.
constexpr std::size_t BufferSize = 128 * 1024;

}  // namespace

InputFile::InputFile() = default;

InputFile::~InputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool InputFile::open(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat status;
  size_ = ::fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size)
                                    : 0;
  buffer_.reset(new unsigned char[BufferSize]);
  fd_ = fd;
  return true;
}

bool InputFile::refill() {
  bufferStart_ += length_;
  length_ = 0;
  position_ = 0;
  // The end is sticky, as in stdio: once met, only a seek reads again.
  if (atEnd_ || fd_ < 0) {
    atEnd_ = true;
    return false;
  }
  ssize_t got;
  do {
    got = ::pread(fd_, buffer_.get(), BufferSize,
                  static_cast<off_t>(bufferStart_));
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    atEnd_ = true;
    return false;
  }
  length_ = static_cast<std::size_t>(got);
  return true;
}

int InputFile::getByte() {
  if (position_ == length_ && !refill()) {
    return EndOfFile;
  }
  return buffer_[position_++];
}

std::size_t InputFile::read(unsigned char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (position_ == length_ && !refill()) {
      break;
    }
    std::size_t n = std::min(count - done, length_ - position_);
    std::memcpy(bytes + done, buffer_.get() + position_, n);
    position_ += n;
    done += n;
  }
  return done;
}

void InputFile::seek(std::uint64_t offset) {
  atEnd_ = false;
  if (offset >= bufferStart_ && offset - bufferStart_ <= length_) {
    position_ = static_cast<std::size_t>(offset - bufferStart_);
    return;
  }
  bufferStart_ = offset;
  length_ = 0;
  position_ = 0;
}

std::span<const unsigned char> InputFile::buffered() {
  if (position_ == length_ && !refill()) {
    return {};
  }
  return {buffer_.get() + position_, length_ - position_};
}
