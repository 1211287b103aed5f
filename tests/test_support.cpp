// The shared test helpers.
#include "tests/test_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/error_message.h"
#include "tests/captured_output.h"
#include "commands/list_records.h"
#include "commands/print_record.h"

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
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<InputFile> openBytes(const std::string& bytes) {
  // A file in memory: thousands of cases a second, and no name to clean up.
  int fd = memfd_create("database.pdb", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) !=
                    static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write a memfd");
  }
  auto file = std::make_unique<InputFile>();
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
  std::string outPath = options.outputPath && toFile
                            ? options.outputPath
                            : capture.path() + "/stdout";
  std::string errPath = options.errorPath && toFile ? options.errorPath
                                                    : capture.path() + "/stderr";
  std::vector<std::string> words = {"morvex"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  if (!toFile && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  const int Written = O_WRONLY | O_CREAT | O_TRUNC;
  // fork and exec, not posix_spawn: a resource limit can only be set in the
  // child, before the binary starts.
  pid_t pid = ::fork();
  if (pid == 0) {
    bool ready =
        ::chdir(directory.c_str()) == 0 &&
        openAs(STDIN_FILENO, "/dev/null", O_RDONLY) &&
        (toFile ? openAs(STDOUT_FILENO, outPath.c_str(), Written)
                : ::dup2(pipeFds[1], STDOUT_FILENO) == STDOUT_FILENO) &&
        (options.capture == Capture::OnePipe
             ? ::dup2(pipeFds[1], STDERR_FILENO) == STDERR_FILENO
             : openAs(STDERR_FILENO, errPath.c_str(), Written));
    if (ready && options.dataLimit != 0) {
      const rlim_t bytes = static_cast<rlim_t>(options.dataLimit);
      const rlimit limit = {bytes, bytes};
      ready = ::setrlimit(RLIMIT_DATA, &limit) == 0;
    }
    for (int fd = 0; ready && fd <= STDERR_FILENO; ++fd) {
      if (options.closedDescriptors & 1 << fd) {
        ::close(fd);
      }
    }
    if (ready) {
      ::execve(MORVEX_BINARY, argv.data(), environ);
    }
    _exit(127);
  }
  if (!toFile) {
    ::close(pipeFds[1]);
  }
  if (pid < 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("cannot start " MORVEX_BINARY);
  }
  Outcome outcome;
  if (!toFile) {
    // Read while it runs: a pipe holds less than a long text.
    outcome.out = readAll(pipeFds[0]);
    ::close(pipeFds[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (toFile && !options.outputPath) {
    outcome.out = readFile(outPath);
  }
  if (options.capture != Capture::OnePipe && !(toFile && options.errorPath)) {
    outcome.err = readFile(errPath);
  }
  return outcome;
}
