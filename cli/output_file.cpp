// The buffer's writes with write(2).
#include "cli/output_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

OutputFile::OutputFile()
    : buffer_(BufferSize, false),
      next_(buffer_.chars()),
      end_(buffer_.chars() + BufferSize) {}

OutputFile::OutputFile(int fd, bool regularFile) : OutputFile() {
  fd_ = fd;
  gather_ = regularFile;
}

OutputFile::~OutputFile() { drain(); }

const std::string& OutputFile::text() {
  drain();
  return memory_;
}

void OutputFile::writeLong(const char* bytes, std::size_t count) {
  // Draining first keeps the earlier bytes ahead of these, which then skip the buffer.
  if (!gather_ && count >= BufferSize) {
    drain();
    writeAll(bytes, count);
    return;
  }
  // Fills the buffer to its end before each drain, so a regular file gets whole buffers; a text
  // that just fits stays buffered.
  for (;;) {
    std::size_t part = std::min(count, static_cast<std::size_t>(end_ - next_));
    copy(bytes, part);
    bytes += part;
    count -= part;
    if (count == 0) {
      return;
    }
    drain();
  }
}

void OutputFile::drain() {
  writeAll(buffer_.chars(), static_cast<std::size_t>(next_ - buffer_.chars()));
  // Reset even after a failed write: the bytes are dropped, and later output still finds room.
  next_ = buffer_.chars();
}

void OutputFile::writeAll(const char* bytes, std::size_t count) {
  if (fd_ < 0) {
    memory_.append(bytes, count);
    return;
  }
  while (count > 0 && !failed_) {
    ssize_t done = ::write(fd_, bytes, count);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    // Zero counts as failure too, since retrying it could loop for ever.
    if (done <= 0) {
      failed_ = true;
      break;
    }
    // A write may take only part: 300 of 1000 bytes leaves 700 for the next round.
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
}
