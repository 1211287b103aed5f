// The platform on POSIX: descriptors, pread(2), write(2) and writev(2),
// unnamed files, mmap(2), and on Linux Landlock.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/fence.h"
#include "base/platform.h"

namespace {

FileKind kindOf(const struct stat& status) {
  if (S_ISREG(status.st_mode)) {
    return FileKind::Regular;
  }
  return S_ISFIFO(status.st_mode) ? FileKind::Pipe : FileKind::Other;
}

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

// The answers of open(2) to O_TMPFILE where the file system, or the kernel,
// has no unnamed files, rather than a failure that any file would meet.
bool noUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

#ifdef SYS_landlock_restrict_self
// Landlock's terms, declared here rather than taken from <linux/landlock.h>:
// the headers know only the rights of the kernel they came with (Debian
// 12's, those of ABI 3), and the kernel takes this larger form of the
// ruleset by its size, with what an older one does not know left zero.
struct LandlockRuleset {
  std::uint64_t handledFileRights = 0;
  std::uint64_t handledNetworkRights = 0;  // ABI 4
  std::uint64_t scopes = 0;                // ABI 6
};
constexpr unsigned LandlockVersionQuery = 1u << 0;
// Every file right of ABI 1, from executing a file (bit 0) to making a
// symbolic link (bit 12), and those that later ABIs add.
constexpr std::uint64_t FileRightsOfVersion1 = (1u << 13) - 1;
constexpr std::uint64_t FileRightToRead = 1u << 2;
constexpr std::uint64_t FileRightToReadDirectory = 1u << 3;
constexpr std::uint64_t FileRightToRefer = 1u << 13;                 // ABI 2
constexpr std::uint64_t FileRightToTruncate = 1u << 14;              // ABI 3
constexpr std::uint64_t FileRightToControlDevice = 1u << 15;         // ABI 5
constexpr std::uint64_t NetworkRightsOfTcp = (1u << 0) | (1u << 1);  // ABI 4
// Abstract Unix sockets and signals to processes outside the domain.
constexpr std::uint64_t ScopesOfVersion6 = (1u << 0) | (1u << 1);

// A rule that grants |rights| on the file or beneath the directory
// |parent|.
struct [[gnu::packed]] LandlockPathRule {
  std::uint64_t rights;
  std::int32_t parent;
};
constexpr int LandlockRuleOfPath = 1;

// Every right that ABI |version| knows, as the kernel's documentation
// advises: a right it does not know would make it refuse the ruleset.
LandlockRuleset everyRightOf(long version) {
  LandlockRuleset ruleset;
  ruleset.handledFileRights = FileRightsOfVersion1;
  if (version >= 2) {
    ruleset.handledFileRights |= FileRightToRefer;
  }
  if (version >= 3) {
    ruleset.handledFileRights |= FileRightToTruncate;
  }
  if (version >= 4) {
    ruleset.handledNetworkRights = NetworkRightsOfTcp;
  }
  if (version >= 5) {
    ruleset.handledFileRights |= FileRightToControlDevice;
  }
  if (version >= 6) {
    ruleset.scopes = ScopesOfVersion6;
  }
  return ruleset;
}

// Lets the builds with AddressSanitizer read what their reports need, or
// they would lose what they are for: LeakSanitizer reads /proc at the exit,
// and a report names its frames from the binary, the libraries and their
// debug information. A report that must run a symbolizer (clang's) gives
// addresses alone.
void keepWhatTheSanitizerReads(int ruleset) {
  const struct {
    const char* path;
    std::uint64_t rights;
  } kept[] = {
      {"/proc", FileRightToRead | FileRightToReadDirectory},
      {"/usr", FileRightToRead | FileRightToReadDirectory},
      {"/lib", FileRightToRead | FileRightToReadDirectory},
      {"/proc/self/exe", FileRightToRead},
  };
  for (const auto& [path, rights] : kept) {
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd >= 0) {
      const LandlockPathRule rule = {rights, fd};
      ::syscall(SYS_landlock_add_rule, ruleset, LandlockRuleOfPath, &rule, 0);
      ::close(fd);
    }
  }
}

// Handles every right the kernel knows and grants none of them back: no
// path can be opened, made or run, whatever the descriptors already open
// may still do (a right on a file is checked when it is opened). Nothing
// when the kernel has no Landlock or refuses it.
void restrictWithLandlock() {
  const long version =
      ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LandlockVersionQuery);
  if (version < 1) {
    return;
  }
  const LandlockRuleset ruleset = everyRightOf(version);
  const long fd =
      ::syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0);
  if (fd < 0) {
    return;
  }
  if (HasAddressSanitizer) {
    keepWhatTheSanitizerReads(static_cast<int>(fd));
  }
  ::syscall(SYS_landlock_restrict_self, fd, 0);
  ::close(static_cast<int>(fd));
}
#else
// A C library older than Landlock.
void restrictWithLandlock() {}
#endif

}  // namespace

void takeCommandLine(int, char**) {}

namespace {

int descriptorOf(FileHandle handle) { return static_cast<int>(handle); }

bool statusOf(int fd, FileStatus& status) {
  struct stat found;
  if (::fstat(fd, &found) != 0) {
    return false;
  }
  status.kind = kindOf(found);
  status.identity = {static_cast<std::uint64_t>(found.st_dev),
                     static_cast<std::uint64_t>(found.st_ino)};
  return true;
}

// The close of a file as it goes, which keeps errno for the failure that
// may have ended its use.
void closeDescriptor(FileHandle handle) {
  if (handle != FileHandle::None) {
    const int saved = errno;
    ::close(descriptorOf(handle));
    errno = saved;
  }
}

// |head| and |tail| joined as one path, in static memory rather than on the
// stack, whose limit may be far smaller than a path, nor on the heap: e
// names UID.txt before anything can run out of memory. The run makes one
// such path at a time. Null, with errno set, when they are longer than the
// system takes.
char* joinedPath(std::string_view head, std::string_view tail) {
  static char path[PATH_MAX];
  if (head.size() + tail.size() >= sizeof path) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  std::memcpy(path, head.data(), head.size());
  std::memcpy(path + head.size(), tail.data(), tail.size());
  path[head.size() + tail.size()] = '\0';
  return path;
}

// The disposition of SIGXFSZ that FileSizeLimitAsFailure put aside.
struct sigaction fileSizeSignalBefore;

}  // namespace

DatabaseFile::~DatabaseFile() { closeDescriptor(handle_); }

bool DatabaseFile::open(const char* path) {
  handle_ = FileHandle{::open(path, O_RDONLY | O_CLOEXEC)};
  return isOpen();
}

bool DatabaseFile::status(FileStatus& status) const {
  const int fd = descriptorOf(handle_);
  if (!statusOf(fd, status)) {
    return false;
  }
  status.mustCopy = status.kind != FileKind::Regular &&
                    ::lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE;
  return true;
}

std::uint64_t DatabaseFile::size() const {
  struct stat status = {};
  const int saved = errno;
  ::fstat(descriptorOf(handle_), &status);
  errno = saved;
  return static_cast<std::uint64_t>(status.st_size);
}

std::ptrdiff_t DatabaseFile::readAt(void* bytes, std::size_t count,
                                    std::uint64_t offset) const {
  ssize_t got;
  do {
    got = ::pread(descriptorOf(handle_), bytes, count,
                  static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

std::ptrdiff_t DatabaseFile::readStream(void* bytes, std::size_t count) const {
  ssize_t got;
  do {
    got = ::read(descriptorOf(handle_), bytes, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

bool WrittenFile::status(FileStatus& status) const {
  return statusOf(descriptorOf(handle_), status);
}

std::ptrdiff_t (*const WrittenFile::writeOnce)(int, const void*,
                                               std::size_t) = ::write;

bool WrittenFile::writeAll(const void* bytes, std::size_t count) const {
  iovec piece = {const_cast<void*>(bytes), count};
  return writePieces(descriptorOf(handle_), &piece, 1);
}

bool WrittenFile::writeParts(std::span<const std::string_view> parts) const {
  iovec pieces[MostWriteParts];
  int count = 0;
  for (std::string_view part : parts) {
    if (static_cast<std::size_t>(count) < MostWriteParts) {
      pieces[count++] = {const_cast<char*>(part.data()), part.size()};
    }
  }
  return writePieces(descriptorOf(handle_), pieces, count);
}

bool WrittenFile::closeHandle() {
  return ::close(descriptorOf(std::exchange(handle_, FileHandle::None))) == 0;
}

CreatedFile::~CreatedFile() { closeDescriptor(handle_); }

bool CreatedFile::create(const char* name, std::string_view suffix) {
  const char* path = joinedPath(name, suffix);
  if (!path) {
    return false;
  }
  handle_ = FileHandle{::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0664)};
  return isOpen();
}

bool CreatedFile::empty() { return ::ftruncate(descriptorOf(handle_), 0) == 0; }

TemporaryFile::~TemporaryFile() { closeDescriptor(handle_); }

bool TemporaryFile::create() {
  const char* directory = std::getenv("TMPDIR");
  if (!directory || !*directory) {
    directory = "/tmp";
  }
  int fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && noUnnamedFiles(errno)) {
    // A fresh name, made exclusively and removed at once, comes to the
    // same, as in tmpfile(3).
    char* name = joinedPath(directory, "/morvex-XXXXXX");
    if (!name) {
      return false;
    }
    fd = ::mkostemp(name, O_CLOEXEC);
    if (fd >= 0 && ::unlink(name) != 0) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      return false;
    }
  }
  handle_ = FileHandle{fd};
  return isOpen();
}

DatabaseFile TemporaryFile::handOn() {
  return DatabaseFile(std::exchange(handle_, FileHandle::None));
}

FileSizeLimitAsFailure::FileSizeLimitAsFailure() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &fileSizeSignalBefore);
}

FileSizeLimitAsFailure::~FileSizeLimitAsFailure() {
  int saved = errno;
  ::sigaction(SIGXFSZ, &fileSizeSignalBefore, nullptr);
  errno = saved;
}

void holdAConsoleOfItsOwn() {}

void confine() {
  // Landlock wants this of a process without privileges; it also keeps a
  // program that gets to run from gaining any, where Landlock is missing.
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  restrictWithLandlock();
}

void* allocatePages(std::size_t size, bool prefault) {
  void* bytes = ::mmap(
      nullptr, size, PROT_READ | PROT_WRITE,
      MAP_PRIVATE | MAP_ANONYMOUS | (prefault ? MAP_POPULATE : 0), -1, 0);
  return bytes == MAP_FAILED ? nullptr : bytes;
}

void freePages(void* bytes, std::size_t size) { ::munmap(bytes, size); }

const char* errorDescription() { return std::strerror(errno); }
