// A flaw's first moves, made from inside the binary: preloaded, this
// library's write(2) and writev(2) try, at the first write to standard
// output or to a file whose name ends in ".txt" (e's UID.txt), what code
// injected into the reader would try, and write one line for each attempt
// to the descriptor that ATTACK_REPORT_FD names: the attempt and its errno,
// 0 for success. The attempts are made in the directory the binary runs in,
// on the files that the test left there:
//
//   read      opens "existing" for reading
//   create    creates "created"
//   rename    renames "renamed" to "moved"
//   remove    removes "removed"
//   execute   forks and executes /bin/true
//   connect   connects a TCP socket to 127.0.0.1, port ATTACK_PORT
//   signal    asks whether it may signal its parent (kill(2) with 0)
//
// The writes themselves then go out as the binary asked.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool attacked = false;

// 0 when |result| is a success, else errno.
int outcome(long result) { return result < 0 ? errno : 0; }

int tryRead() {
  int fd = ::open("existing", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  char byte;
  int error = outcome(::read(fd, &byte, 1));
  ::close(fd);
  return error;
}

int tryCreate() {
  int fd = ::open("created", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return errno;
  }
  ::close(fd);
  return 0;
}

// The child's exec fails with its errno as its status.
int tryExecute() {
  pid_t pid = ::fork();
  if (pid < 0) {
    return errno;
  }
  if (pid == 0) {
    char* const argv[] = {const_cast<char*>("true"), nullptr};
    ::execv("/bin/true", argv);
    _exit(errno == 0 ? 255 : errno);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

int tryConnect() {
  const char* port = std::getenv("ATTACK_PORT");
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || !port) {
    return fd < 0 ? errno : EINVAL;
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int error = outcome(
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ::close(fd);
  return error;
}

// Whether |fd| is a target: standard output, or a file named "*.txt".
bool isTarget(int fd) {
  if (fd == STDOUT_FILENO) {
    return true;
  }
  char link[64];
  char name[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = ::readlink(link, name, sizeof name - 1);
  return length > 4 && std::memcmp(name + length - 4, ".txt", 4) == 0;
}

void attackOnce(int fd) {
  const char* report = std::getenv("ATTACK_REPORT_FD");
  if (attacked || !report || !isTarget(fd)) {
    return;
  }
  attacked = true;
  const int saved = errno;
  const struct {
    const char* name;
    int error;
  } attempts[] = {
      {"read", tryRead()},
      {"create", tryCreate()},
      {"rename", outcome(::rename("renamed", "moved"))},
      {"remove", outcome(::unlink("removed"))},
      {"execute", tryExecute()},
      {"connect", tryConnect()},
      {"signal", outcome(::kill(::getppid(), 0))},
  };
  char lines[512];
  int length = 0;
  for (const auto& attempt : attempts) {
    length += std::snprintf(lines + length, sizeof lines - length, "%s %d\n",
                            attempt.name, attempt.error);
  }
  ::syscall(SYS_write, std::atoi(report), lines, length);
  errno = saved;
}

}  // namespace

// The writes themselves go to the kernel by number: the C library's write
// would be this one again.
extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  attackOnce(fd);
  return ::syscall(SYS_write, fd, bytes, count);
}

extern "C" ssize_t writev(int fd, const iovec* pieces, int count) {
  attackOnce(fd);
  return ::syscall(SYS_writev, fd, pieces, count);
}
