// The copy of a stream into an unnamed file.
#include "base/stream_copy.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "base/page_buffer.h"
#include "base/platform.h"

namespace {

// Copies what arrives on |from| into a temporary file, through |buffer|.
// Once the head is there, a stream that |wanted| refuses ends with it.
// Returns the copy, or none with errno set.
DatabaseFile copyToTemporaryFile(const DatabaseFile& from,
                                 unsigned char* buffer, std::size_t size,
                                 std::size_t headSize, HeadCheck wanted) {
  TemporaryFile to;
  if (!to.create()) {
    return {};
  }
  std::size_t filled = 0;
  bool headSeen = false;
  for (;;) {
    std::ptrdiff_t got = from.readStream(buffer + filled, size - filled);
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
    if (!to.writeAll(buffer, filled)) {
      break;
    }
    filled = 0;
    if (ended) {
      return to.handOn();
    }
  }
  // The copy goes with |to|, which keeps errno.
  return {};
}

}  // namespace

DatabaseFile copyStream(const DatabaseFile& from, std::size_t headSize,
                        HeadCheck wanted) {
  // Mapped rather than on the stack, whose limit may be far smaller; the
  // reader maps its own only once this one is gone.
  constexpr std::size_t BufferSize = 128 * 1024;
  PageBuffer buffer(BufferSize, false, std::nothrow);
  if (!buffer.get()) {
    // A copy without its buffer is a copy not made, as one without a
    // temporary folder is, and it comes before the caller has touched any
    // file of its own. Set here, as not every system's call sets it.
    errno = ENOMEM;
    return {};
  }
  // A size limit below the stream's size fails the copy, as a full disk
  // does, rather than end the process; past the copy it ends it as before.
  FileSizeLimitAsFailure limit;
  return copyToTemporaryFile(from, buffer.get(), BufferSize, headSize, wanted);
}
