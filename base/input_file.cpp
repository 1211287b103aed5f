// The buffered database reader over open(2) and pread(2).
#include "base/input_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/output_file.h"

namespace {

// The answers of open(2) to O_TMPFILE where the file system, or the kernel,
// has no unnamed files, rather than a failure that any file would meet.
bool noUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A file in |directory| that nobody else can see and that the system removes
// when its last descriptor closes; -1 with errno set.
int openUnnamedFile(const char* directory) {
  int fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || !noUnnamedFiles(errno)) {
    return fd;
  }
  // A fresh name, made exclusively and removed at once, comes to the same,
  // as in tmpfile(3). It is on the stack, as the copy's buffer is.
  char name[PATH_MAX];
  int length = std::snprintf(name, sizeof name, "%s/morvex-XXXXXX", directory);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) {
    errno = ENAMETOOLONG;
    return -1;
  }
  fd = ::mkostemp(name, O_CLOEXEC);
  if (fd >= 0 && ::unlink(name) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// Copies what arrives on |from| into an unnamed file in $TMPDIR or /tmp,
// through |buffer|. Once the head is there, a stream that |wanted| refuses
// ends with it. Returns the copy's descriptor, or -1 with errno set.
int copyToTemporaryFile(int from, unsigned char* buffer, std::size_t size,
                        std::size_t headSize, InputFile::HeadCheck wanted) {
  const char* directory = std::getenv("TMPDIR");
  if (!directory || !*directory) {
    directory = "/tmp";
  }
  int to = openUnnamedFile(directory);
  if (to < 0) {
    return -1;
  }
  std::size_t filled = 0;
  bool headSeen = false;
  for (;;) {
    ssize_t got = ::read(from, buffer + filled, size - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
    bool ended = got == 0;
    if (!headSeen) {
      // A pipe may bring the head in several reads; a name ends at its NUL,
      // and a stream that says no more after it must still be answered.
      if (filled < headSize && !ended && !std::memchr(buffer, 0, filled)) {
        continue;
      }
      headSeen = true;
      ended = ended || !wanted({buffer, filled});
    }
    if (!writeAll(to, buffer, filled)) {
      break;
    }
    filled = 0;
    if (ended) {
      return to;
    }
  }
  int saved = errno;
  ::close(to);
  errno = saved;
  return -1;
}

}  // namespace

InputFile::InputFile() = default;

InputFile::~InputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool InputFile::open(const char* path) {
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    return false;
  }
  struct stat status = {};
  ::fstat(fd_, &status);
  device_ = status.st_dev;
  inode_ = status.st_ino;
  size_ = static_cast<std::uint64_t>(status.st_size);
  // A regular file costs no call for this.
  stream_ = !S_ISREG(status.st_mode) && ::lseek(fd_, 0, SEEK_CUR) < 0 &&
            errno == ESPIPE;
  return true;
}

bool InputFile::copyIfStream(std::size_t headSize, HeadCheck wanted) {
  if (!stream_) {
    return true;
  }
  // On the stack: e empties its file only after the copy, and nothing may
  // fail to be allocated before that.
  unsigned char buffer[BufferSize];
  // A size limit below the stream's size fails the copy, as a full disk
  // does, rather than end the process; past the copy it ends it as before.
  struct sigaction ignore = {};
  struct sigaction before = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  int copy = copyToTemporaryFile(fd_, buffer, sizeof buffer, headSize, wanted);
  int saved = errno;
  ::sigaction(SIGXFSZ, &before, nullptr);
  ::close(fd_);
  fd_ = copy;
  stream_ = false;
  if (fd_ < 0) {
    errno = saved;
    return false;
  }
  struct stat status = {};
  ::fstat(fd_, &status);
  size_ = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool InputFile::isSameFile(const struct stat& status) const {
  return fd_ >= 0 && status.st_dev == device_ && status.st_ino == inode_;
}

bool InputFile::refill() {
  std::uint64_t next = bufferStart_ + position_;
  bufferStart_ = next;
  length_ = 0;
  position_ = 0;
  // The end is sticky, as in stdio: once met, only a seek reads again.
  if (atEnd_ || fd_ < 0) {
    atEnd_ = true;
    return false;
  }
  // Not at the open: e empties its file first, so that running out of
  // memory cannot leave the old text there for the new.
  if (!buffer_.get()) {
    buffer_ = PageBuffer(BufferSize + WordSlack, false);
  }
  // From the page that holds the next byte, never past the end of its
  // block: the file's block boundaries are the buffer's edges whatever was
  // read before.
  std::uint64_t start = next & ~std::uint64_t{PageSize - 1};
  std::uint64_t blockEnd = (next | (BufferSize - 1)) + 1;
  std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(readSize_, blockEnd - start));
  readSize_ = std::min(2 * readSize_, BufferSize);
  ssize_t got;
  do {
    got = ::pread(fd_, buffer_.get(), want, static_cast<off_t>(start));
  } while (got < 0 && errno == EINTR);
  if (got <= 0 || static_cast<std::uint64_t>(got) <= next - start) {
    atEnd_ = true;
    return false;
  }
  bufferStart_ = start;
  length_ = static_cast<std::size_t>(got);
  position_ = static_cast<std::size_t>(next - start);
  return true;
}

int InputFile::getByteAfterBuffer() {
  if (!refill()) {
    return EndOfFile;
  }
  return buffer_.get()[position_++];
}

std::size_t InputFile::read(unsigned char* bytes, std::size_t count) {
  if (count >= PageSize && count > length_ - position_) {
    return readDirect(bytes, count);
  }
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

std::size_t InputFile::readDirect(unsigned char* bytes, std::size_t count) {
  if (atEnd_ || fd_ < 0) {
    atEnd_ = true;
    return 0;
  }
  std::uint64_t start = bufferStart_ + position_;
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(fd_, bytes + done, count - done,
                          static_cast<off_t>(start + done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  seek(start + done);
  atEnd_ = done < count;
  return done;
}

void InputFile::seekOutsideBuffer(std::uint64_t offset) {
  std::uint64_t end = bufferStart_ + length_;
  // A jump rather than the next step of a walk through the records: one
  // record may be all that is wanted there, so its block starts small.
  if (offset < bufferStart_ || offset - end >= BufferSize) {
    readSize_ = FirstReadSize;
  }
  bufferStart_ = offset;
  length_ = 0;
  position_ = 0;
}

std::span<const unsigned char> InputFile::bufferedAfterRefill(
    std::uint64_t limit) {
  if (bufferStart_ + position_ >= limit ||
      (position_ == length_ && !refill())) {
    return {};
  }
  std::size_t length = static_cast<std::size_t>(
      std::min<std::uint64_t>(length_, limit - bufferStart_));
  return {buffer_.get() + position_, length - position_};
}
