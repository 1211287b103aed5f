// The buffer's writes, through the platform.
#include "base/output_file.h"

#include <algorithm>

OutputFile::OutputFile(const WrittenFile& file, bool regularFile)
    : file_(file),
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

void OutputFile::flushRest(std::ptrdiff_t done) {
  // After an error all of it again: the write fails as before, and send
  // remembers it.
  std::size_t sent = done > 0 ? static_cast<std::size_t>(done) : 0;
  send(buffer_.chars() + sent,
       static_cast<std::size_t>(next_ - buffer_.chars()) - sent);
}

void OutputFile::send(const char* bytes, std::size_t count) {
  if (!failed_ && !file_.writeAll(bytes, count)) {
    failed_ = true;
  }
}
