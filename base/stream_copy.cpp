// The copy of a stream into an unnamed file, with read(2) and write(2).
#include "base/stream_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/output_file.h"
#include "base/page_buffer.h"

namespace {

// The answers of open(2) to O_TMPFILE where the file system, or the kernel,
// has no unnamed files, rather than a failure that any file would meet.
bool noUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A file in |directory| that nobody else can see and that the system removes
// when its last descriptor closes; -1 with errno set. |scratch|, PATH_MAX
// bytes that hold nothing yet, takes the fallback's name.
int openUnnamedFile(const char* directory, char* scratch) {
  int fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || !noUnnamedFiles(errno)) {
    return fd;
  }
  // A fresh name, made exclusively and removed at once, comes to the same,
  // as in tmpfile(3). It goes where the copy goes, not on the stack, which
  // may be too small for a path.
  constexpr std::string_view Pattern = "/morvex-XXXXXX";
  const std::size_t length = std::strlen(directory);
  if (length + Pattern.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(scratch, directory, length);
  std::memcpy(scratch + length, Pattern.data(), Pattern.size());
  scratch[length + Pattern.size()] = '\0';
  fd = ::mkostemp(scratch, O_CLOEXEC);
  if (fd >= 0 && ::unlink(scratch) != 0) {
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
                        std::size_t headSize, HeadCheck wanted) {
  const char* directory = std::getenv("TMPDIR");
  if (!directory || !*directory) {
    directory = "/tmp";
  }
  int to = openUnnamedFile(directory, reinterpret_cast<char*>(buffer));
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

bool isStream(int fd, const struct stat& status) {
  return !S_ISREG(status.st_mode) && ::lseek(fd, 0, SEEK_CUR) < 0 &&
         errno == ESPIPE;
}

int copyStream(int from, std::size_t headSize, HeadCheck wanted) {
  // Mapped rather than on the stack, whose limit may be far smaller; the
  // reader maps its own only once this one is gone.
  constexpr std::size_t BufferSize = 128 * 1024;
  static_assert(BufferSize >= PATH_MAX, "the buffer holds the fallback's name");
  PageBuffer buffer(BufferSize, false);
  // A size limit below the stream's size fails the copy, as a full disk
  // does, rather than end the process; past the copy it ends it as before.
  struct sigaction ignore = {};
  struct sigaction before = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  int copy =
      copyToTemporaryFile(from, buffer.get(), BufferSize, headSize, wanted);
  int saved = errno;
  ::sigaction(SIGXFSZ, &before, nullptr);
  errno = saved;
  return copy;
}
