// The shared test helpers.
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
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
#include <initializer_list>
#include <stdexcept>
#include <thread>

#include "base/error_message.h"
#include "commands/list_records.h"
#include "commands/print_record.h"
#include "tests/support/captured_output.h"
#include "tests/support/drain.h"
#include "tests/support/pdb_builder.h"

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
  saveFile(file, bytes);
  return file;
}

std::string unrepeatingBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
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
  return std::make_unique<InputFile>(fd);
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
  int opened = ::open(path, flags, 0600);
  if (opened < 0) {
    return false;
  }
  if (opened == fd) {
    return true;
  }
  bool moved = ::dup2(opened, fd) == fd;
  ::close(opened);
  return moved;
}

// The architecture whose system calls failWhen filters; 0 where it knows
// none.
#if defined(__x86_64__)
constexpr std::uint32_t FilteredArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t FilteredArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t FilteredArchitecture = 0;
#endif

// Where the |index|th argument of a system call, or its low half, lies for
// a filter's load.
constexpr std::uint32_t lowHalfOfArgument(int index) {
  return static_cast<std::uint32_t>(
      offsetof(seccomp_data, args) + index * sizeof(std::uint64_t) +
      (std::endian::native == std::endian::big ? sizeof(std::uint32_t) : 0));
}

// Makes the system call |number| fail with |error| from here on, the exec
// included, whenever |test| refuses it: statements on its arguments that
// end in a jump over one statement to refuse and to the next to allow. A
// filter of the system calls, set between fork and exec, leaves the binary
// as it ships; it is built without allocating, as the fork requires.
bool failWhen(long number, std::initializer_list<sock_filter> test, int error) {
  constexpr std::size_t Head = 6;
  constexpr std::size_t MostTested = 8;
  if (FilteredArchitecture == 0 || test.size() > MostTested) {
    return false;
  }
  sock_filter program[Head + MostTested + 2] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FilteredArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(number), 1,
               0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_filter* end = std::copy(test.begin(), test.end(), program + Head);
  *end++ = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  *end++ = BPF_STMT(BPF_RET | BPF_K,
                    SECCOMP_RET_ERRNO |
                        (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA));
  sock_fprog filter = {static_cast<unsigned short>(end - program), program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Makes every open(2) with O_TMPFILE fail with |error|, as on a file system
// that has no unnamed files.
bool refuseUnnamedFiles(int error) {
  // The C library opens every file with openat, whose flags are its third
  // argument; O_TMPFILE lies in their low half.
  return failWhen(
      __NR_openat,
      {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lowHalfOfArgument(2)),
       // O_TMPFILE holds the bit of O_DIRECTORY, which alone is no refusal.
       BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_TMPFILE),
       BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_TMPFILE, 1, 0)},
      error);
}

// Makes the calls that |call| names fail; true at once when it names none.
bool failSystemCall(const RunOptions::FailingCall& call) {
  if (call.error == 0) {
    return true;
  }
  // Only the standard three stay open, so that the numbers are known.
  if (::close_range(STDERR_FILENO + 1, ~0u, 0) != 0) {
    return false;
  }
  // The descriptor is the first argument.
  return failWhen(call.number,
                  {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lowHalfOfArgument(0)),
                   BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K,
                            static_cast<std::uint32_t>(call.descriptor), 1, 0)},
                  call.error);
}

bool setLimit(int resource, std::size_t bytes) {
  const rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return bytes == 0 || ::setrlimit(resource, &limit) == 0;
}

// Whether |pid| has ended, which it leaves to be waited for.
bool hasEnded(pid_t pid) {
  siginfo_t ended = {};
  return ::waitid(P_PID, static_cast<id_t>(pid), &ended,
                  WEXITED | WNOHANG | WNOWAIT) != 0 ||
         ended.si_pid != 0;
}

// Waits until the pipe that |fd| reads holds all that it can take, or until
// |pid| has ended, which it leaves to be waited for.
void waitUntilFull(int fd, pid_t pid) {
  const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
  for (;;) {
    int held = 0;
    if (::ioctl(fd, FIONREAD, &held) != 0 || held >= capacity ||
        hasEnded(pid)) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until |pid| runs |program| and sleeps, as in a wait for room on a
// full pipe, or has ended.
void waitUntilAsleep(pid_t pid, const char* program) {
  // The kernel's name for the process, as the exec leaves it.
  const std::string name =
      std::filesystem::path(program).filename().string().substr(0, 15);
  const std::string status = "/proc/" + std::to_string(pid) + "/stat";
  for (;;) {
    // "PID (NAME) STATE ...", where NAME may itself hold parentheses.
    const std::string line = loadFile(status);
    const std::size_t close = line.rfind(')');
    const std::size_t open = line.find('(');
    if (hasEnded(pid) || (close != std::string::npos && open < close &&
                          line.substr(open + 1, close - open - 1) == name &&
                          line.compare(close, 4, ") S ") == 0)) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Writes to the non-blocking |fd| until its pipe takes no more; returns how
// much it took.
std::size_t fill(int fd) {
  const std::string block(64 * 1024, '=');
  std::size_t filled = 0;
  for (;;) {
    ssize_t n = ::write(fd, block.data(), block.size());
    if (n <= 0) {
      return filled;
    }
    filled += static_cast<std::size_t>(n);
  }
}

}  // namespace

void ignoreBrokenPipes() {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
}

bool feed(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string readAll(int fd) {
  std::string bytes;
  drain(fd, [&bytes](const char* block, std::size_t size) {
    bytes.append(block, size);
  });
  return bytes;
}

Outcome runMorvex(const std::vector<std::string>& args,
                  const std::string& directory, const RunOptions& options) {
  TempDir capture;
  const ToFiles* files = std::get_if<ToFiles>(&options.capture);
  const ThroughPipe* piped = std::get_if<ThroughPipe>(&options.capture);
  const char* const* outputPath =
      files ? std::get_if<const char*>(&files->output) : nullptr;
  const int* outputFd = files ? std::get_if<int>(&files->output) : nullptr;
  const bool errorPiped = piped && piped->withStandardError;
  std::string outPath = outputPath ? *outputPath : capture.path() + "/stdout";
  std::string errPath =
      files && files->errorPath ? files->errorPath : capture.path() + "/stderr";
  std::vector<std::string> words;
  if (options.wrapper) {
    words = {options.wrapper, MORVEX_BINARY};
  } else {
    words = {"morvex"};
  }
  words.insert(words.end(), args.begin(), args.end());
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
  if (piped && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  if (piped && piped->reader != PipeReader::Eager &&
      ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot make the pipe non-blocking");
  }
  const std::size_t filled =
      piped && piped->reader == PipeReader::FullFromTheStart ? fill(pipeFds[1])
                                                             : 0;
  const int Written = O_WRONLY | O_CREAT | O_TRUNC;
  // fork and exec, not posix_spawn: a resource limit can only be set in the
  // child, before the binary starts.
  pid_t pid = ::fork();
  if (pid == 0) {
    bool ready =
        ::chdir(directory.c_str()) == 0 &&
        (options.inputFd >= 0
             ? ::dup2(options.inputFd, STDIN_FILENO) == STDIN_FILENO
             : openAs(STDIN_FILENO, "/dev/null", O_RDONLY)) &&
        (piped      ? ::dup2(pipeFds[1], STDOUT_FILENO) == STDOUT_FILENO
         : outputFd ? ::dup2(*outputFd, STDOUT_FILENO) == STDOUT_FILENO
                    : openAs(STDOUT_FILENO, outPath.c_str(), Written)) &&
        (errorPiped ? ::dup2(pipeFds[1], STDERR_FILENO) == STDERR_FILENO
                    : openAs(STDERR_FILENO, errPath.c_str(), Written)) &&
        setLimit(RLIMIT_DATA, options.dataLimit) &&
        setLimit(RLIMIT_AS, options.addressSpaceLimit) &&
        setLimit(RLIMIT_STACK, options.stackLimit) &&
        setLimit(RLIMIT_FSIZE, options.fileSizeLimit) &&
        (options.unnamedFileError == 0 ||
         refuseUnnamedFiles(options.unnamedFileError)) &&
        failSystemCall(options.failingCall);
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
    _exit(127);
  }
  if (piped) {
    ::close(pipeFds[1]);
  }
  if (pid < 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("cannot start " MORVEX_BINARY);
  }
  Outcome outcome;
  if (piped) {
    // The bytes that filled the pipe and are still in it.
    std::size_t filler = filled;
    if (filled > 0) {
      waitUntilAsleep(pid, program);
      std::string page(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), 0);
      ssize_t taken = ::read(pipeFds[0], page.data(), page.size());
      EXPECT_EQ(static_cast<ssize_t>(page.size()), taken);
      filler -= static_cast<std::size_t>(std::max<ssize_t>(taken, 0));
    }
    if (piped->reader != PipeReader::Eager) {
      waitUntilFull(pipeFds[0], pid);
    }
    // Read while it runs: a pipe holds less than a long text.
    outcome.out = readAll(pipeFds[0]).substr(filler);
    ::close(pipeFds[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (files && std::holds_alternative<std::monostate>(files->output)) {
    outcome.out = loadFile(outPath);
  }
  if (!errorPiped && !(files && files->errorPath)) {
    outcome.err = loadFile(errPath);
  }
  return outcome;
}
