// Once its files are open the binary can open, create, rename, remove or
// execute nothing and connect nowhere: attack_preload.cpp tries each from
// inside it at its first write of a record, where a flaw in the reader
// would. Where Landlock is missing or refused, the same attempts succeed,
// and in both the output and the status are those of a run without them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fence.h"
#include "tests/support/file_io.h"
#include "tests/support/process_runner.h"
#include "tests/support/test_support.h"

namespace {

// The Landlock ABI of the running kernel; 0 when it has none.
long landlockVersion() {
  long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, 1u << 0);
  return version < 0 ? 0 : version;
}

// A TCP port that listens on 127.0.0.1 while it lives, and takes the
// connections of a few runs without accepting them.
class Listener {
 public:
  Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (fd_ < 0 || ::bind(fd_, generic, size) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, generic, &size) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// The files that the attempts work on, in a fresh |dir|.
void plantTargets(const TempDir& dir) {
  for (const char* name : {"existing", "renamed", "removed"}) {
    dir.write(name, "bytes");
  }
}

// The names in |dir| but |kept|.
std::set<std::string> namesIn(const std::string& dir, const std::string& kept) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name != kept) {
      names.insert(name);
    }
  }
  return names;
}

// What the library reports where the kernel's Landlock ABI is |version|,
// 0 for none: a file's attempts fail from ABI 1, TCP's from 4 and a
// signal's from 6.
std::string reportOf(long version) {
  auto line = [](const char* name, bool refused, int error) {
    return std::string(name) + " " + std::to_string(refused ? error : 0) + "\n";
  };
  std::string report;
  for (const char* name : {"read", "create", "rename", "remove", "execute"}) {
    report += line(name, version >= 1, EACCES);
  }
  return report + line("connect", version >= 4, EACCES) +
         line("signal", version >= 6, EPERM);
}

// A run under the library: its outcome, UID.txt when |written| names it,
// the library's report and the names left in the run's directory.
struct AttackedRun {
  Outcome outcome;
  std::string written;
  std::string report;
  std::set<std::string> left;
};

struct Row {
  const char* name;
  const char* command;
  const char* uid = nullptr;  // For p and e.
  // When set, the database comes through a pipe on standard input.
  bool piped = false;
  const char* written = "";  // The file that e writes, "" for none.
};

// The read end of a pipe that holds |bytes| and then ends.
int pipeHolding(const std::string& bytes) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0 || !feed(fds[1], bytes)) {
    throw std::runtime_error("cannot fill a pipe");
  }
  ::close(fds[1]);
  return fds[0];
}

AttackedRun runAttacked(const Row& row, const std::string& database,
                        bool attacked, int landlockError) {
  TempDir dir;
  plantTargets(dir);
  Listener listener;
  int report[2];
  // The write end stays open across the exec: the library's report goes
  // there.
  if (::pipe(report) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  RunOptions options;
  options.timeout = 10;
  options.landlockError = landlockError;
  if (attacked) {
    options.environment = {{"LD_PRELOAD", MORVEX_ATTACK_LIBRARY},
                           {"ATTACK_REPORT_FD", std::to_string(report[1])},
                           {"ATTACK_PORT", std::to_string(listener.port())}};
    if (HasAddressSanitizer) {
      // The library comes before the sanitizer's runtime, which would
      // refuse to start.
      const char* asan = std::getenv("ASAN_OPTIONS");
      options.environment.push_back(
          {"ASAN_OPTIONS",
           std::string(asan ? asan : "") + ":verify_asan_link_order=0"});
    }
  }
  // Made whole, where an insert into a copy of the rows' arguments is for
  // g++ 13 at -O3 a write out of bounds.
  const std::string path = row.piped ? "/dev/stdin" : database;
  const std::vector<std::string> args =
      row.uid ? std::vector<std::string>{row.command, path, row.uid}
              : std::vector<std::string>{row.command, path};
  options.inputFd = row.piped ? pipeHolding(loadFile(database)) : -1;
  AttackedRun run;
  run.outcome = runMorvex(args, dir.path(), options);
  ::close(report[1]);
  if (options.inputFd >= 0) {
    ::close(options.inputFd);
  }
  run.report = readAll(report[0]);
  ::close(report[0]);
  if (*row.written) {
    run.written = loadFile(dir.path() + "/" + row.written);
  }
  run.left = namesIn(dir.path(), row.written);
  return run;
}

}  // namespace

TEST(Confinement, AFlawInTheReaderCanOpenRunOrConnectNothing) {
  const std::string memo = std::string(EXAMPLES_DIR) + "/MemoDB.pdb";
  const Row rows[] = {
      {"v", "v"},
      {"p", "p", "13a7"},
      {"e", "e", "13a7", false, "13a7.txt"},
      {"p, piped", "p", "13a7", true},
      {"e, piped", "e", "13ab", true, "13ab.txt"},
  };
  const std::set<std::string> untouched = {"existing", "removed", "renamed"};
  const std::set<std::string> changed = {"created", "existing", "moved"};
  const long version = landlockVersion();
  const int whyNone = errno;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AttackedRun plain = runAttacked(row, memo, false, 0);
    ASSERT_EQ(0, plain.outcome.status) << plain.outcome.err;
    // A run that writes nothing would give the library nothing to attack at.
    ASSERT_NE("", plain.outcome.out + plain.written);
    EXPECT_EQ("", plain.report);
    EXPECT_EQ(untouched, plain.left);
    // A kernel without Landlock, or with it turned off, where the runner
    // can make the calls fail.
    const bool refusable = systemCallsCanBeFailed();
    for (int error : {ENOSYS, EOPNOTSUPP}) {
      if (!refusable) {
        break;
      }
      SCOPED_TRACE(error);
      const AttackedRun unconfined = runAttacked(row, memo, true, error);
      EXPECT_EQ(plain.outcome, unconfined.outcome);
      EXPECT_EQ(plain.written, unconfined.written);
      EXPECT_EQ(reportOf(0), unconfined.report);
      EXPECT_EQ(changed, unconfined.left);
    }
    if (version == 0) {
      continue;
    }
    const AttackedRun confined = runAttacked(row, memo, true, 0);
    EXPECT_EQ(plain.outcome, confined.outcome);
    EXPECT_EQ(plain.written, confined.written);
    EXPECT_EQ(reportOf(version), confined.report);
    EXPECT_EQ(untouched, confined.left);
  }
  if (version == 0) {
    GTEST_SKIP() << "the kernel has no Landlock (" << std::strerror(whyNone)
                 << "): only the unconfined runs were tried";
  }
  if (!systemCallsCanBeFailed()) {
    GTEST_SKIP() << "no filter of system calls here to refuse Landlock: only"
                    " the confined runs were tried";
  }
}
