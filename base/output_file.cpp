// The buffer's writes with write(2).
#include "base/output_file.h"

#include <poll.h>
#include <sys/uio.h>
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

namespace {

// Whether a write to |fd| that failed with errno is to be made again: when
// a signal interrupted it, or when |fd| is non-blocking and would have
// blocked, once it takes more.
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

// Writes the |count| pieces from |next| whole, resuming where a short
// write stopped; one piece goes as write(2), several as writev(2).
bool writePieces(int fd, iovec* next, int count) {
  for (;;) {
    while (count > 0 && next->iov_len == 0) {
      ++next;
      --count;
    }
    if (count == 0) {
      return true;
    }
    ssize_t done = count == 1 ? ::write(fd, next->iov_base, next->iov_len)
                              : ::writev(fd, next, count);
    if (done < 0 && mayWriteAgain(fd)) {
      continue;
    }
    if (done <= 0) {
      return false;
    }
    auto left = static_cast<std::size_t>(done);
    for (; count > 0 && left >= next->iov_len; --count, ++next) {
      left -= next->iov_len;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
}

}  // namespace

bool writeAll(int fd, const void* bytes, std::size_t count) {
  iovec piece = {const_cast<void*>(bytes), count};
  return writePieces(fd, &piece, 1);
}

void writeLineParts(int fd, const std::string_view* parts, std::size_t count) {
  iovec pieces[MostLineParts + 1];
  for (std::size_t i = 0; i < count; ++i) {
    pieces[i] = {const_cast<char*>(parts[i].data()), parts[i].size()};
  }
  pieces[count] = {const_cast<char*>("\n"), 1};
  writePieces(fd, pieces, static_cast<int>(count + 1));
}

void OutputFile::send(const char* bytes, std::size_t count) {
  if (!failed_ && !writeAll(fd_, bytes, count)) {
    failed_ = true;
  }
}
