// The command dispatcher, the one place where errors are reported.
#include "cli/dispatcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>
#include <span>
#include <string_view>

#include "base/error_message.h"
#include "base/input_file.h"
#include "base/output_file.h"
#include "cli/version.h"
#include "commands/list_records.h"
#include "commands/print_record.h"
#include "pdb/database_header.h"

namespace {

constexpr std::string_view UsageText = "morvex " MORVEX_VERSION
                                       " -- PDB-Plugin for QRN\n"
                                       "usage:\n"
                                       "       morvex v MemoDB.pdb\n"
                                       "       morvex e MemoDB.pdb UID\n"
                                       "       morvex p MemoDB.pdb UID\n";

constexpr const char* CannotOpenOutput = "can't open the file.";
constexpr const char* CannotWriteOutput = "can't write the file.";
constexpr const char* CannotWriteStandardOutput =
    "can't write to standard output.";

// One line on standard error, in one system call and without allocating:
// it also tells that memory ran out. Whatever a command wrote is out
// already, since its output was flushed when it went out of scope.
void writeErrorLine(std::initializer_list<std::string_view> parts) {
  constexpr int MostParts = 7;
  iovec pieces[MostParts + 1];
  int count = 0;
  for (std::string_view part : parts) {
    if (count < MostParts) {
      pieces[count++] = {const_cast<char*>(part.data()), part.size()};
    }
  }
  pieces[count++] = {const_cast<char*>("\n"), 1};
  iovec* next = pieces;
  while (count > 0) {
    ssize_t done = ::writev(STDERR_FILENO, next, count);
    if (done < 0 && mayWriteAgain(STDERR_FILENO)) {
      continue;
    }
    if (done <= 0) {
      return;
    }
    // A non-blocking descriptor may take part of a long line.
    std::size_t left = static_cast<std::size_t>(done);
    for (; count > 0 && left >= next->iov_len; --count, ++next) {
      left -= next->iov_len;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
}

// The platform's report of a database that cannot be opened, as perror(3)
// writes it, but through the writer that waits for a full standard error.
int reportNotOpened(const char* path) {
  const char* reason = std::strerror(errno);
  if (*path == '\0') {
    writeErrorLine({reason});
  } else {
    writeErrorLine({path, ": ", reason});
  }
  return ExitNotOpened;
}

// The report line's head for the last resort below.
std::string_view reportedProgram;
std::string_view reportedPath;
std::terminate_handler runtimeTerminate;

// Raising an error takes memory too. When even that fails, the runtime ends
// the process through here with no exception in flight, and the run is
// reported as out of memory all the same; any other way here is a fault,
// which the runtime's own handler tells.
[[noreturn]] void terminateOutOfMemory() {
  if (!std::current_exception()) {
    writeErrorLine(
        {reportedProgram, ": ", reportedPath, ": ", AllocationFailure});
    std::_Exit(ExitReported);
  }
  runtimeTerminate();
  std::abort();
}

// Writes out what |out| holds; raises |failure| when any byte was lost.
void finish(OutputFile& out, const char* failure) {
  out.flush();
  if (out.failed()) {
    throw ErrorMessage(failure);
  }
}

bool isRegularFile(const struct stat& status) {
  return S_ISREG(status.st_mode);
}

// Whether standard output is a regular file. Raises when it is the database:
// appended to it, the output would become more of the text being copied,
// and the database would grow without end; as the database's own pipe, the
// copy would wait for an end that only its own output could give.
bool checkStandardOutput(const InputFile& database) {
  struct stat status;
  if (::fstat(STDOUT_FILENO, &status) != 0) {
    return false;
  }
  if ((isRegularFile(status) || S_ISFIFO(status.st_mode)) &&
      database.isSameFile(status)) {
    throw ErrorMessage(CannotWriteStandardOutput);
  }
  return isRegularFile(status);
}

// Runs |command| on standard output, which |regular| tells is a regular
// file.
template <typename Command>
void writeToStandardOutput(bool regular, Command command) {
  OutputFile out(STDOUT_FILENO, regular);
  command(out);
  finish(out, CannotWriteStandardOutput);
}

// Closes its descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // Closes it now; false when the system reports a failure, as it may for
  // a write that it deferred.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

void writeRecordFile(InputFile& database, const char* uid) {
  // Created before the lookup, so that it exists after every run that got
  // this far, empty when the record is not there; but emptied only once it
  // is known not to be the database. And emptied before anything is
  // allocated, its name included, so that running out of memory cannot
  // leave an old text for the host to take as the new one.
  constexpr std::string_view Suffix = ".txt";
  char name[PATH_MAX];
  const std::size_t length = std::strlen(uid);
  if (length + Suffix.size() >= sizeof name) {
    // More than the system takes as a path.
    throw ErrorMessage(CannotOpenOutput);
  }
  std::memcpy(name, uid, length);
  std::memcpy(name + length, Suffix.data(), Suffix.size());
  name[length + Suffix.size()] = '\0';
  Descriptor file(::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0664));
  struct stat status;
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 ||
      database.isSameFile(status)) {
    throw ErrorMessage(CannotOpenOutput);
  }
  if (isRegularFile(status) && ::ftruncate(file.get(), 0) != 0) {
    throw ErrorMessage(CannotOpenOutput);
  }
  {
    OutputFile out(file.get(), isRegularFile(status));
    printRecord(database, parseUniqueID(uid), out);
    finish(out, CannotWriteOutput);
  }
  if (!file.close()) {
    throw ErrorMessage(CannotWriteOutput);
  }
}

}  // namespace

std::uint32_t parseUniqueID(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
    ++p;
  }
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') {
    ++p;
  }
  auto digit = [](char c) {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  };
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) >= 0) {
    p += 2;
  }
  std::uint64_t value = 0;
  for (; digit(*p) >= 0; ++p) {
    value = value * 16 + static_cast<std::uint64_t>(digit(*p));
    if (value > 0xFFFFFFFF) {
      return 0xFFFFFFFF;
    }
  }
  std::uint32_t result = static_cast<std::uint32_t>(value);
  return negative ? 0u - result : result;
}

int dispatch(int argc, char** argv) {
  if (argc <= 2) {
    writeAll(STDERR_FILENO, UsageText.data(), UsageText.size());
    return ExitUsage;
  }
  const std::string_view program = argv[0];
  const char* path = argv[2];
  const char command = argv[1][0];
  const bool needsUID = command == 'e' || command == 'p';
  if (command != 'v' && !needsUID) {
    writeErrorLine({program, ": ", argv[1], "unsupported command."});
    return ExitReported;
  }
  if (needsUID && argc <= 3) {
    writeErrorLine({program, ": -", {&command, 1}, " option needs UID."});
    return ExitReported;
  }
  reportedProgram = program;
  reportedPath = path;
  runtimeTerminate = std::set_terminate(terminateOutOfMemory);
  try {
    InputFile database;
    if (!database.open(path)) {
      return reportNotOpened(path);
    }
    // On the database as opened, before anything is read or copied from
    // it: a copy would be another file, and one of the tool's own output
    // pipe would never end.
    bool regularOutput = false;
    if (command != 'e') {
      regularOutput = checkStandardOutput(database);
    }
    // A stream of no known kind is copied only as far as its name, which
    // the command refuses as it would refuse the whole copy.
    auto known = [](std::span<const unsigned char> head) {
      return kindOfHead(head) != DatabaseKind::Unsupported;
    };
    if (!database.copyIfStream(NameBytesRead, known)) {
      return reportNotOpened(path);
    }
    const char* uid = argv[3];
    switch (command) {
      case 'v':
        writeToStandardOutput(regularOutput, [&](OutputFile& out) {
          listRecords(database, out);
        });
        break;
      case 'p':
        writeToStandardOutput(regularOutput, [&](OutputFile& out) {
          printRecord(database, parseUniqueID(uid), out);
        });
        break;
      case 'e':
        writeRecordFile(database, uid);
        break;
    }
  } catch (const ErrorMessage& error) {
    writeErrorLine({program, ": ", path, ": ", error.message});
    return ExitReported;
  } catch (const std::bad_alloc&) {
    writeErrorLine({program, ": ", path, ": ", AllocationFailure});
    return ExitReported;
  }
  return ExitSuccess;
}
