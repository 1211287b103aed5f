// What the tests ask of the system, on Linux.
#include <fcntl.h>
#include <iconv.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/test_platform.h"

namespace {

int descriptorOf(FileHandle file) { return static_cast<int>(file); }

}  // namespace

FileHandle makeMemoryFile(const char* name) {
  int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) {
    throw std::runtime_error("cannot make a memfd");
  }
  return FileHandle{fd};
}

FileHandle duplicateHandle(FileHandle file) {
  // The duplicate shares one open file description with the original, hence the position. The new
  // descriptor needs its own close-on-exec flag, which a plain dup would leave off.
  int fd = ::fcntl(descriptorOf(file), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    throw std::runtime_error("cannot duplicate a descriptor");
  }
  return FileHandle{fd};
}

void closeHandle(FileHandle file) { ::close(descriptorOf(file)); }

void emptyFile(FileHandle file) {
  // Truncating doesn't move the position: after 10 bytes written, the next write would otherwise
  // land at offset 10 behind a gap of zeros.
  if (::ftruncate(descriptorOf(file), 0) != 0 ||
      ::lseek(descriptorOf(file), 0, SEEK_SET) != 0) {
    throw std::runtime_error("cannot empty a file");
  }
}

void writeOnAtTheEnd(FileHandle) {}

PipeEnds makePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  return {FileHandle{fds[0]}, FileHandle{fds[1]}};
}

std::string makeTemporaryFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "morvex-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so the pattern itself becomes the path that is
  // returned.
  if (!::mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  return pattern;
}

TemporaryFolderNamed::TemporaryFolderNamed(const char* path) {
  const char* before = std::getenv("TMPDIR");
  // Kept apart from the text, so that the destructor can tell an unset TMPDIR from an empty one.
  // The text is copied because setenv may invalidate what getenv returned.
  was_ = before != nullptr;
  before_ = before ? before : "";
  ::setenv("TMPDIR", path, 1);
}

TemporaryFolderNamed::~TemporaryFolderNamed() {
  if (was_) {
    ::setenv("TMPDIR", before_.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

void ignoreBrokenPipes() {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // With the signal blocked, a write to a pipe without a reader returns EPIPE. Threads that this
  // one starts later inherit the mask.
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
}

std::string fromUTF8(std::string_view utf8, const char* encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("no UTF-8 to ") + encoding +
                             " conversion");
  }
  std::string in(utf8);
  // No character takes more bytes in Shift_JIS or cp1252 than in UTF-8.
  std::string out(in.size(), '\0');
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  std::size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
  // Closed before the result is checked, so that a failed conversion releases the descriptor too.
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) {
    throw std::runtime_error(std::string("cannot convert to ") + encoding +
                             ": " + in);
  }
  // Drops the unused tail: "é" is two bytes in UTF-8 and one in CP1252, so toLeft is 1 and one
  // byte stays.
  out.resize(out.size() - toLeft);
  return out;
}
