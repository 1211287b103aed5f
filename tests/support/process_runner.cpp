// The built binary in a child process: the command line and environment
// made before the fork, the child's set-up between fork and exec, then the
// output read while it runs and the status once it has ended.
#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/fault_injection.h"
#include "tests/support/file_io.h"
#include "tests/support/test_support.h"

extern char** environ;

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "{status " << outcome.status << ", out "
       << testing::PrintToString(outcome.out) << ", err "
       << testing::PrintToString(outcome.err) << "}";
}

namespace {

// ---- before the fork: what the child needs, allocated here ----------------

// The words that start the emulator of a cross build whose programs this
// system cannot run itself; none where it can.
#ifdef MORVEX_EMULATOR
const std::vector<std::string> Emulator = {MORVEX_EMULATOR};
#else
const std::vector<std::string> Emulator;
#endif

// The program to run: the binary, the wrapper that runs it, or the emulator
// that runs either.
const char* programOf(const RunOptions& options) {
  if (!Emulator.empty()) {
    return Emulator.front().c_str();
  }
  return options.wrapper ? options.wrapper : MORVEX_BINARY;
}

// The child's argv: "morvex" and |args|, or the wrapper, the binary's path
// and |args|. Under the emulator, qemu-user, its words come first, and the
// program's path after its option -0 that gives the program its argv[0].
std::vector<std::string> commandLine(const std::vector<std::string>& args,
                                     const RunOptions& options) {
  std::vector<std::string> words = Emulator;
  if (options.wrapper) {
    words.insert(words.end(), {options.wrapper, MORVEX_BINARY});
  } else if (!Emulator.empty()) {
    words.insert(words.end(), {"-0", "morvex", MORVEX_BINARY});
  } else {
    words = {"morvex"};
  }
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// This process's environment with the variables of |options| set over it.
std::vector<std::string> environmentFor(const RunOptions& options) {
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
  return variables;
}

// The null-ended array of pointers that exec takes, over |strings|.
std::vector<char*> execArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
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

// The pipe that standard output goes through: its two ends, and how many
// bytes filled it before the child started.
struct OutputPipe {
  int readEnd = -1;
  int writeEnd = -1;
  std::size_t filled = 0;
};

OutputPipe makePipe(const ThroughPipe& piped) {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  OutputPipe pipe = {fds[0], fds[1]};
  if (piped.reader != PipeReader::Eager &&
      ::fcntl(pipe.writeEnd, F_SETFL, O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot make the pipe non-blocking");
  }
  if (piped.reader == PipeReader::FullFromTheStart) {
    pipe.filled = fill(pipe.writeEnd);
  }
  return pipe;
}

// Where one of the child's standard streams goes: onto |fd| when it is one,
// else into the file at |path|, which is read back into the outcome when
// |readBack| says so.
struct Stream {
  int fd = -1;
  std::string path = "";
  bool readBack = false;
};

struct Streams {
  Stream input;
  Stream output;
  Stream error;
};

// The streams that |options| ask for, the files that are read back made in
// |capture|.
Streams streamsFor(const RunOptions& options, const OutputPipe& pipe,
                   const std::string& capture) {
  Streams streams;
  if (options.inputFd >= 0) {
    streams.input.fd = options.inputFd;
  } else {
    streams.input.path = "/dev/null";
  }
  if (const ThroughPipe* piped = std::get_if<ThroughPipe>(&options.capture)) {
    streams.output.fd = pipe.writeEnd;
    if (piped->withStandardError) {
      streams.error.fd = pipe.writeEnd;
    } else {
      streams.error = {-1, capture + "/stderr", true};
    }
    return streams;
  }
  const ToFiles& files = std::get<ToFiles>(options.capture);
  if (const int* fd = std::get_if<int>(&files.output)) {
    streams.output.fd = *fd;
  } else if (const char* const* path =
                 std::get_if<const char*>(&files.output)) {
    streams.output.path = *path;
  } else {
    streams.output = {-1, capture + "/stdout", true};
  }
  if (files.errorPath) {
    streams.error.path = files.errorPath;
  } else {
    streams.error = {-1, capture + "/stderr", true};
  }
  return streams;
}

// ---- between fork and exec: async-signal-safe calls only -------------------

// Opens |path| as descriptor |fd|.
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

// Makes |stream| the standard descriptor |fd|.
bool redirect(int fd, const Stream& stream, int flags) {
  return stream.fd >= 0 ? ::dup2(stream.fd, fd) == fd
                        : openAs(fd, stream.path.c_str(), flags);
}

// Sets the child up as |options| say, in |directory|, and execs |program|;
// exits with 127 when any step fails.
[[noreturn]] void execInChild(const char* program, char* const argv[],
                              char* const envp[], const std::string& directory,
                              const Streams& streams,
                              const RunOptions& options) {
  const int Written = O_WRONLY | O_CREAT | O_TRUNC;
  bool ready = ::chdir(directory.c_str()) == 0 &&
               redirect(STDIN_FILENO, streams.input, O_RDONLY) &&
               redirect(STDOUT_FILENO, streams.output, Written) &&
               redirect(STDERR_FILENO, streams.error, Written) &&
               injectFaults(options);
  for (int fd = 0; ready && fd <= STDERR_FILENO; ++fd) {
    if (options.closedDescriptors & 1 << fd) {
      ::close(fd);
    }
  }
  if (ready) {
    // An alarm outlasts the exec.
    ::alarm(options.timeout);
    ::execve(program, argv, envp);
  }
  _exit(127);
}

// ---- after the fork: the output and the status ------------------------------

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

// What the child wrote into the pipe, as |piped| says to read it, without
// the bytes that filled it; closes the pipe.
std::string readPipe(const OutputPipe& pipe, const ThroughPipe& piped,
                     pid_t pid, const char* program) {
  // The bytes that filled the pipe and are still in it.
  std::size_t filler = pipe.filled;
  if (pipe.filled > 0) {
    waitUntilAsleep(pid, program);
    std::string page(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), 0);
    ssize_t taken = ::read(pipe.readEnd, page.data(), page.size());
    EXPECT_EQ(static_cast<ssize_t>(page.size()), taken);
    filler -= static_cast<std::size_t>(std::max<ssize_t>(taken, 0));
  }
  if (piped.reader != PipeReader::Eager) {
    waitUntilFull(pipe.readEnd, pid);
  }
  // Read while it runs: a pipe holds less than a long text.
  std::string out = readAll(pipe.readEnd).substr(filler);
  ::close(pipe.readEnd);
  return out;
}

// The status of |pid| once it has ended: 128 plus the signal's number when
// one ended it.
int statusOf(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

bool underEmulator() { return !Emulator.empty(); }

bool systemCallsCanBeFailed() {
  return systemCallsCanBeFiltered() && !underEmulator();
}

Outcome runMorvex(const std::vector<std::string>& args,
                  const std::string& directory, const RunOptions& options) {
  TempDir capture;
  const ThroughPipe* piped = std::get_if<ThroughPipe>(&options.capture);
  const char* program = programOf(options);
  std::vector<std::string> words = commandLine(args, options);
  std::vector<std::string> variables = environmentFor(options);
  std::vector<char*> argv = execArray(words);
  std::vector<char*> envp = execArray(variables);
  const OutputPipe pipe = piped ? makePipe(*piped) : OutputPipe{};
  const Streams streams = streamsFor(options, pipe, capture.path());
  // fork and exec, not posix_spawn: a resource limit can only be set in the
  // child, before the binary starts.
  pid_t pid = ::fork();
  if (pid == 0) {
    execInChild(program, argv.data(), envp.data(), directory, streams, options);
  }
  if (piped) {
    ::close(pipe.writeEnd);
  }
  if (pid < 0) {
    ::close(pipe.readEnd);
    throw std::runtime_error("cannot start " MORVEX_BINARY);
  }
  Outcome outcome;
  if (piped) {
    outcome.out = readPipe(pipe, *piped, pid, program);
  }
  outcome.status = statusOf(pid);
  if (streams.output.readBack) {
    outcome.out = loadFile(streams.output.path);
  }
  if (streams.error.readBack) {
    outcome.err = loadFile(streams.error.path);
  }
  return outcome;
}
