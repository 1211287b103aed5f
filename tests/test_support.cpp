// The shared test helpers.
#include "tests/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "base/error_message.h"
#include "commands/list_records.h"
#include "commands/print_record.h"
#include "tests/captured_output.h"

// Runs the two commands on bytes held in memory and the built binary as a child process, and gives
// the tests bytes to feed them and ways to compare what comes out. In this process, the bytes go
// through a memory file into an InputFile, and a thrown ErrorMessage becomes part of the result.
// For the binary, arguments and environment are laid out before the fork, the child sets up its
// streams and limits before the exec, and the parent drains the pipe, waits for the end and then
// reads the captured files.
extern char** environ;

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "morvex-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name,
                           const std::string& bytes) const {
  std::string file = path_ + "/" + name;
  // The temporary stream is closed at the end of this statement, so its buffer is flushed before
  // the path is handed out.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string unrepeatingBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  // The multiplier is odd, so different seeds give different starting states.
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string unrepeatingText(std::size_t size, std::uint32_t seed) {
  std::string text = unrepeatingBytes(size, seed);
  for (char& c : text) {
    if (c == '\0' || c == '\x01' || c == '\n') {
      c = static_cast<char>(c + 0x20);
    }
  }
  return text;
}

testing::AssertionResult sameBytes(const std::string& expected,
                                   const std::string& actual) {
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  // The form with both ends stops at the shorter string: "abc" against "abcd" parts at byte 3, the
  // length of the shorter.
  auto parted = std::mismatch(expected.begin(), expected.end(), actual.begin(),
                              actual.end());
  return testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size()
         << " were expected, first different at byte "
         << parted.first - expected.begin();
}

std::unique_ptr<InputFile> openBytes(const std::string& bytes) {
  // A file in memory: thousands of cases a second, and no name to clean up.
  int fd = memfd_create("database.pdb", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) !=
                    static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write a memfd");
  }
  auto file = std::make_unique<InputFile>();
  // Opening through /proc makes a new open file description that starts at offset 0; |fd| itself
  // stands at the end of what was written.
  bool opened = file->open(("/proc/self/fd/" + std::to_string(fd)).c_str());
  ::close(fd);  // The reader holds its own descriptor of the same file.
  if (!opened) {
    throw std::runtime_error("cannot open the memfd");
  }
  return file;
}

void PrintTo(const CommandResult& result, std::ostream* out) {
  *out << "{out " << testing::PrintToString(result.out) << ", error "
       << testing::PrintToString(result.error) << "}";
}

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "{status " << outcome.status << ", out "
       << testing::PrintToString(outcome.out) << ", err "
       << testing::PrintToString(outcome.err) << "}";
}

// What the command wrote before it failed is kept beside the message, because the output is read
// after the catch. Exceptions of other types pass through to the test.
CommandResult listBytes(const std::string& bytes) {
  auto file = openBytes(bytes);
  CapturedOutput output;
  CommandResult result;
  try {
    listRecords(*file, output.out());
  } catch (const ErrorMessage& error) {
    result.error = error.message;
  }
  result.out = output.text();
  return result;
}

CommandResult printBytes(const std::string& bytes, std::uint32_t uniqueID) {
  auto file = openBytes(bytes);
  CapturedOutput output;
  CommandResult result;
  try {
    printRecord(*file, uniqueID, output.out());
  } catch (const ErrorMessage& error) {
    result.error = error.message;
  }
  result.out = output.text();
  return result;
}

namespace {

// Opens |path| as descriptor |fd|. Between fork and exec, so it makes only
// async-signal-safe calls.
bool openAs(int fd, const char* path, int flags) {
  // The mode counts only when |flags| hold O_CREAT.
  int opened = ::open(path, flags, 0600);
  if (opened < 0) {
    return false;
  }
  // open takes the lowest free number, which is |fd| itself when that was closed. Closing |opened|
  // after a dup2 onto itself would then lose the stream.
  if (opened == fd) {
    return true;
  }
  bool moved = ::dup2(opened, fd) == fd;
  ::close(opened);
  return moved;
}

// The architecture whose system calls refuseUnnamedFiles filters; 0 where
// it knows none.
#if defined(__x86_64__)
constexpr std::uint32_t FilteredArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t FilteredArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t FilteredArchitecture = 0;
#endif

// Makes every open(2) with O_TMPFILE fail with |error| from here on, the
// exec included, as on a file system that has no unnamed files. A filter
// of the system calls, set between fork and exec, leaves the binary as it
// ships.
bool refuseUnnamedFiles(int error) {
  // The false return stops the child before the exec, so a test sees status 127 and not a run
  // without the filter.
  if (FilteredArchitecture == 0) {
    return false;
  }
  // The C library opens every file with openat, whose flags are its third
  // argument; O_TMPFILE lies in their low half.
  constexpr std::uint32_t Flags =
      offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t) +
      (std::endian::native == std::endian::big ? sizeof(std::uint32_t) : 0);
  // A jump's last two numbers are the instructions to skip on a match and otherwise: 1 steps over
  // the ALLOW that follows, 0 falls into it. The architecture is tested first because call numbers
  // differ between architectures. Filters load 32-bit words, and |Flags| is 16 + 2 * 8 = 32 on a
  // little-endian machine.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FilteredArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, Flags),
      // O_TMPFILE holds the bit of O_DIRECTORY, which alone is no refusal.
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_TMPFILE),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_TMPFILE, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K,
               SECCOMP_RET_ERRNO |
                   (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)),
  };
  sock_fprog filter = {sizeof program / sizeof program[0], program};
  // Without privileges the kernel accepts a filter only once no_new_privs is set, hence the order.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Sets the soft and the hard limit alike, so that an unprivileged binary cannot raise it again. 0
// leaves the inherited limit and counts as success.
bool setLimit(int resource, std::size_t bytes) {
  const rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return bytes == 0 || ::setrlimit(resource, &limit) == 0;
}

// Waits until the pipe that |fd| reads holds all that it can take, or until
// |pid| has ended, which it leaves to be waited for.
void waitUntilFull(int fd, pid_t pid) {
  const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
  for (;;) {
    int held = 0;
    // Cleared for each round, since a si_pid that is still 0 after waitid is what tells that the
    // child runs on.
    siginfo_t ended = {};
    if (::ioctl(fd, FIONREAD, &held) != 0 || held >= capacity ||
        ::waitid(P_PID, static_cast<id_t>(pid), &ended,
                 WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != 0) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The end comes only when every write end of the pipe is closed, so the caller must close its own
// first. An interrupted read is repeated; any other error ends the text with what has been read so
// far.
std::string readAll(int fd) {
  std::string bytes;
  char block[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return bytes;
    }
    bytes.append(block, static_cast<std::size_t>(n));
  }
}

}  // namespace

Outcome runMorvex(const std::vector<std::string>& args,
                  const std::string& directory, const RunOptions& options) {
  TempDir capture;
  const bool toFile = options.capture == Capture::Files;
  // Output sent to the caller's own path or descriptor is not read back, and |out| stays empty.
  const bool outputGiven =
      toFile && (options.outputPath || options.outputFd >= 0);
  std::string outPath = options.outputPath && toFile
                            ? options.outputPath
                            : capture.path() + "/stdout";
  std::string errPath = options.errorPath && toFile
                            ? options.errorPath
                            : capture.path() + "/stderr";
  std::vector<std::string> words;
  if (options.wrapper) {
    words = {options.wrapper, MORVEX_BINARY};
  } else {
    words = {"morvex"};
  }
  words.insert(words.end(), args.begin(), args.end());
  // The pointers lead into the strings of |words|, which must not grow or change from here until
  // the exec.
  std::vector<char*> argv;
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  const char* program = options.wrapper ? options.wrapper : MORVEX_BINARY;

  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    variables.push_back(*variable);
  }
  for (const auto& [name, value] : options.environment) {
    const std::string prefix = name + "=";
    // The "=" in the prefix keeps longer names apart: setting PATH leaves PATHEXT=... alone.
    // Removing before adding leaves one entry per name set, so of two pairs with the same name the
    // later wins.
    std::erase_if(variables, [&prefix](const std::string& variable) {
      return variable.starts_with(prefix);
    });
    variables.push_back(prefix + value);
  }
  std::vector<char*> envp;
  for (std::string& v : variables) {
    envp.push_back(v.data());
  }
  envp.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  // With O_CLOEXEC the original ends vanish at the exec, while the copies that dup2 makes stay
  // open. The binary thus holds the pipe only as its standard streams.
  if (!toFile && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  // The flag belongs to the write end's open file description, which the child shares. The read
  // end has its own, so readAll still blocks.
  if (!toFile && options.lateNonBlockingReader &&
      ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot make the pipe non-blocking");
  }
  const int Written = O_WRONLY | O_CREAT | O_TRUNC;
  // fork and exec, not posix_spawn: a resource limit can only be set in the
  // child, before the binary starts.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The first step that fails skips the rest. The directory is changed first, so a relative
    // output or error path counts from |directory|.
    bool ready = ::chdir(directory.c_str()) == 0 &&
                 (options.inputFd >= 0
                      ? ::dup2(options.inputFd, STDIN_FILENO) == STDIN_FILENO
                      : openAs(STDIN_FILENO, "/dev/null", O_RDONLY)) &&
                 (!toFile ? ::dup2(pipeFds[1], STDOUT_FILENO) == STDOUT_FILENO
                  : options.outputFd >= 0
                      ? ::dup2(options.outputFd, STDOUT_FILENO) == STDOUT_FILENO
                      : openAs(STDOUT_FILENO, outPath.c_str(), Written)) &&
                 (options.capture == Capture::OnePipe
                      ? ::dup2(pipeFds[1], STDERR_FILENO) == STDERR_FILENO
                      : openAs(STDERR_FILENO, errPath.c_str(), Written)) &&
                 setLimit(RLIMIT_DATA, options.dataLimit) &&
                 setLimit(RLIMIT_FSIZE, options.fileSizeLimit) &&
                 (options.unnamedFileError == 0 ||
                  refuseUnnamedFiles(options.unnamedFileError));
    // Closed only after every stream is set up, or a later open would take the freed number. A
    // value of 5, bits 0 and 2, closes standard input and standard error.
    for (int fd = 0; ready && fd <= STDERR_FILENO; ++fd) {
      if (options.closedDescriptors & 1 << fd) {
        ::close(fd);
      }
    }
    if (ready) {
      // An alarm outlasts the exec.
      ::alarm(options.timeout);
      ::execve(program, argv.data(), envp.data());
    }
    // Reached when the setup or the exec fails. _exit leaves alone the exit handlers and the
    // unflushed stdio buffers copied from the parent.
    _exit(127);
  }
  // While the parent held a write end, readAll would never see the end of the pipe.
  if (!toFile) {
    ::close(pipeFds[1]);
  }
  if (pid < 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("cannot start " MORVEX_BINARY);
  }
  Outcome outcome;
  if (!toFile) {
    if (options.lateNonBlockingReader) {
      waitUntilFull(pipeFds[0], pid);
    }
    // Read while it runs: a pipe holds less than a long text.
    outcome.out = readAll(pipeFds[0]);
    ::close(pipeFds[0]);
  }
  int status = 0;
  // Waited for only after the pipe is drained: a child blocked on a full pipe would not end.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An end by SIGALRM, signal 14 on Linux, gives 142.
  outcome.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The child has ended by now, so the file holds all that it wrote.
  if (toFile && !outputGiven) {
    outcome.out = readFile(outPath);
  }
  if (options.capture != Capture::OnePipe && !(toFile && options.errorPath)) {
    outcome.err = readFile(errPath);
  }
  return outcome;
}
