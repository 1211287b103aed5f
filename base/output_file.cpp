// The buffer's writes with write(2).
#include "base/output_file.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

OutputFile::OutputFile(int fd, bool regularFile)
    : fd_(fd),
      wholeBuffers_(regularFile),
      buffer_(BufferSize + WordSlack, false),
      next_(buffer_.chars()),
      end_(buffer_.chars() + BufferSize) {}

OutputFile::~OutputFile() { flush(); }

void OutputFile::writeLarge(const char* bytes, std::size_t count) {
  if (!wholeBuffers_ && count >= BufferSize) {
    flush();
    send(bytes, count);
    return;
  }
  for (;;) {
    std::size_t part = std::min(count, static_cast<std::size_t>(end_ - next_));
    copy(bytes, part);
    bytes += part;
    count -= part;
    if (count == 0) {
      return;
    }
    flush();
  }
}

void OutputFile::flushRest(ssize_t done) {
  // After an error all of it again: the write fails as before, and send
  // remembers it.
  std::size_t sent = done > 0 ? static_cast<std::size_t>(done) : 0;
  send(buffer_.chars() + sent,
       static_cast<std::size_t>(next_ - buffer_.chars()) - sent);
}

bool writeAll(int fd, const void* bytes, std::size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t done = ::write(fd, next, count);
    if (done < 0 && mayWriteAgain(fd)) {
      continue;
    }
    if (done <= 0) {
      return false;
    }
    next += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

bool mayWriteAgain(int fd) {
  if (errno == EINTR) {
    return true;
  }
  if (errno != EAGAIN) {
    return false;
  }
  // A host may hand over a non-blocking descriptor, or share its own: a
  // full one means wait, as a blocking one would have waited in the write.
  pollfd descriptor = {fd, POLLOUT, 0};
  int ready;
  while ((ready = ::poll(&descriptor, 1, -1)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

void OutputFile::send(const char* bytes, std::size_t count) {
  if (!failed_ && !writeAll(fd_, bytes, count)) {
    failed_ = true;
  }
}
