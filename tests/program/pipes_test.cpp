// The built binary and its pipes: databases that arrive through a pipe or
// a FIFO and are copied, standard output that is the database itself or
// the pipe it reads, and pipes that take the output slowly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/output_file.h"
#include "tests/support/file_io.h"
#include "tests/support/pdb_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {

// Waits until the reader has taken all that the pipe behind |fd| holds, or
// has gone.
void waitUntilDrained(int fd) {
  int held = 0;
  pollfd writer = {fd, 0, 0};
  while (::ioctl(fd, FIONREAD, &held) == 0 && held > 0 &&
         ::poll(&writer, 1, 1) == 0) {
  }
}

// A FIFO at |path| fed |bytes| from a thread of its own, as a shell's
// process substitution would feed it, until the object goes. With
// |firstPiece|, the reader's first read brings that many bytes alone.
class FedFifo {
 public:
  FedFifo(const std::string& path, const std::string& bytes,
          std::size_t firstPiece = 0) {
    std::filesystem::remove(path);
    EXPECT_EQ(0, ::mkfifo(path.c_str(), 0600));
    feeder_ = std::thread([path, bytes, firstPiece] {
      ignoreBrokenPipes();
      int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      std::string_view rest = bytes;
      if (fd >= 0 && firstPiece > 0 && feed(fd, rest.substr(0, firstPiece))) {
        waitUntilDrained(fd);
        rest.remove_prefix(firstPiece);
      }
      if (fd >= 0) {
        feed(fd, rest);
      }
      ::close(fd);
    });
  }
  ~FedFifo() { feeder_.join(); }

 private:
  std::thread feeder_;
};

// A pipe fed |head| and then bytes without end, as "yes |" feeds one, or
// with |silent| nothing more; it ends only when the object goes.
class EndlessPipe {
 public:
  explicit EndlessPipe(const std::string& head, bool silent = false) {
    EXPECT_EQ(0, ::pipe2(fds_, O_CLOEXEC));
    feeder_ = std::thread([fd = fds_[1], head, silent] {
      ignoreBrokenPipes();
      const std::string more = unrepeatingText(64 * 1024);
      if (feed(fd, head) && !silent) {
        while (feed(fd, more)) {
        }
      }
    });
  }
  EndlessPipe(const EndlessPipe&) = delete;
  EndlessPipe& operator=(const EndlessPipe&) = delete;
  // Closing the last reader ends the feeder's writes.
  ~EndlessPipe() {
    ::close(fds_[0]);
    feeder_.join();
    ::close(fds_[1]);
  }

  int readEnd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
  std::thread feeder_;
};

// Runs the binary on database.pdb in |dir|, a FIFO fed |bytes|.
Outcome runOnFifo(const TempDir& dir, const std::string& bytes,
                  std::vector<std::string> args, const RunOptions& options = {},
                  std::size_t firstPiece = 0) {
  FedFifo fifo(dir.path() + "/database.pdb", bytes, firstPiece);
  args.insert(args.begin() + 1, "database.pdb");
  return runMorvex(args, dir.path(), options);
}

std::string example(const char* name) {
  return loadFile(std::string(EXAMPLES_DIR) + "/" + name);
}

}  // namespace

// Where the copies go while a test runs; it must be empty after each run.
class CopyDirectory {
 public:
  CopyDirectory() : path_(scratch_.path() + "/tmp") {
    std::filesystem::create_directory(path_);
  }
  bool empty() const { return std::filesystem::is_empty(path_); }
  // Options that send the binary's copies there.
  RunOptions use() const { return {.environment = {{"TMPDIR", path_}}}; }

 private:
  TempDir scratch_;
  std::string path_;
};

TEST(Pipes, ADatabaseThroughAPipeGivesWhatTheFileGives) {
  CopyDirectory copies;
  const struct {
    const char* database;
    std::vector<std::string> args;  // The path goes in after the command.
    // When not 0, the first read brings this many bytes alone.
    std::size_t firstPiece = 0;
    const char* directory = nullptr;  // TMPDIR, when not the copies'.
  } cases[] = {
      {"MemoDB.pdb", {"v"}},
      {"ToDoDB.pdb", {"v"}},
      {"AddressDB.pdb", {"v"}},
      {"MemoDB.pdb", {"p", "13a7"}},
      {"ToDoDB.pdb", {"p", "2001"}},
      {"AddressDB.pdb", {"p", "13ab"}},
      {"MemoDB.pdb", {"p", "1f"}},
      {"AddressDB.pdb", {"e", "13aa"}},
      // The name in two reads: its kind is not told from the first.
      {"MemoDB.pdb", {"v"}, 3},
      {"AddressDB.pdb", {"p", "13ab"}, 9},
      {"ToDoDB.pdb", {"v"}, 1},
      // The name and its NUL alone: a known kind waits for the rest.
      {"MemoDB.pdb", {"v"}, 7},
      {"ToDoDB.pdb", {"p", "2001"}, 7},
      {"AddressDB.pdb", {"e", "13aa"}, 10},
      // An empty TMPDIR names no directory: the copy goes where it goes
      // when TMPDIR is unset.
      {"MemoDB.pdb", {"v"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.database) + " " + c.args[0] + " " +
                 std::to_string(c.firstPiece));
    TempDir fromFile;
    TempDir fromPipe;
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, "database.pdb");
    fromFile.write("database.pdb", example(c.database));
    Outcome expected = runMorvex(args, fromFile.path());
    RunOptions options = copies.use();
    if (c.directory) {
      options.environment = {{"TMPDIR", c.directory}};
    }
    EXPECT_EQ(expected, runOnFifo(fromPipe, example(c.database), c.args,
                                  options, c.firstPiece));
    EXPECT_TRUE(copies.empty()) << "a copy was left behind";
    if (c.args[0] == "e") {
      std::string file = "/" + c.args[1] + ".txt";
      EXPECT_EQ(loadFile(fromFile.path() + file),
                loadFile(fromPipe.path() + file));
      EXPECT_FALSE(loadFile(fromPipe.path() + file).empty());
    }
  }
}

TEST(Pipes, AnErrorThroughAPipeNamesThePathAsTyped) {
  CopyDirectory copies;
  TempDir dir;
  std::string memos = example("MemoDB.pdb");
  EXPECT_EQ((Outcome{2, "", "morvex: database.pdb: unsupported .PDB file.\n"}),
            runOnFifo(dir, "", {"v"}, copies.use()));
  EXPECT_EQ((Outcome{2, "",
                     "morvex: database.pdb: unexpected EOF. The file may be "
                     "broken.\n"}),
            runOnFifo(dir, memos.substr(0, 80), {"p", "13a7"}, copies.use()));
  EXPECT_TRUE(copies.empty());
}

TEST(Pipes, WithoutUnnamedFilesTheCopyIsNamedForAMoment) {
  if (!systemCallsCanBeFailed()) {
    GTEST_SKIP() << "no filter of system calls here: it knows those of x86-64"
                    " and arm64 made by the binary itself";
  }
  CopyDirectory copies;
  const std::string memos = example("MemoDB.pdb");
  TempDir fromFile;
  fromFile.write("database.pdb", memos);
  const Outcome listed = runMorvex({"v", "database.pdb"}, fromFile.path());
  ASSERT_EQ(0, listed.status);
  const struct {
    int error;  // Of open(2) with O_TMPFILE.
    Outcome outcome;
    const char* directory = nullptr;  // TMPDIR, when not the copies'.
  } cases[] = {
      {EOPNOTSUPP, listed},  // A file system without unnamed files.
      {EISDIR, listed},      // A kernel before them, which sees O_DIRECTORY.
      {EINVAL, listed},      // A file system that does not know the flag.
      // The named file cannot be made either.
      {EOPNOTSUPP,
       {1, "", "database.pdb: No such file or directory\n"},
       "/nonexistent/dir"},
      // Any other failure is the copy's own.
      {EACCES, {1, "", "database.pdb: Permission denied\n"}},
      {ENOSPC, {1, "", "database.pdb: No space left on device\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    TempDir dir;
    RunOptions options = copies.use();
    if (c.directory) {
      options.environment = {{"TMPDIR", c.directory}};
    }
    options.unnamedFileError = c.error;
    EXPECT_EQ(c.outcome, runOnFifo(dir, memos, {"v"}, options));
    EXPECT_TRUE(copies.empty()) << "a copy was left behind";
  }
}

TEST(Pipes, AnEndlessStreamOfAnotherNameIsRefusedAtItsHead) {
  CopyDirectory copies;
  const struct {
    std::string head;
    std::vector<std::string> args;
    int unnamedFileError = 0;  // The copy then has a name for a moment.
    bool silent = false;       // Nothing comes after the head.
  } cases[] = {
      // As yes(1) writes: no NUL in the name's 16 bytes.
      {"y\ny\ny\ny\ny\ny\ny\ny\ny\n", {"v", "/dev/stdin"}},
      {"DatebookDB\0"s, {"v", "/dev/stdin"}},
      {"MemoDB2\0"s, {"p", "/dev/stdin", "1"}},
      {"ToDo\0DB\0"s, {"p", "/dev/stdin", "1"}},
      {"AddressD\0"s, {"e", "/dev/stdin", "1"}},
      {"y\ny\ny\ny\ny\ny\ny\ny\ny\n", {"v", "/dev/stdin"}, EOPNOTSUPP},
      // A short name is known to be foreign once its NUL is there, though
      // no more ever comes.
      {"Foo\0"s, {"v", "/dev/stdin"}, 0, true},
      {"Foo\0"s, {"p", "/dev/stdin", "1"}, 0, true},
      {"Foo\0"s, {"e", "/dev/stdin", "1"}, 0, true},
      {"\0"s, {"v", "/dev/stdin"}, 0, true},
      {"MemoDB2\0"s, {"v", "/dev/stdin"}, EOPNOTSUPP, true},
  };
  int leftOut = 0;
  for (const auto& c : cases) {
    if (c.unnamedFileError != 0 && !systemCallsCanBeFailed()) {
      ++leftOut;
      continue;
    }
    SCOPED_TRACE(testing::PrintToString(c.head) + " " + c.args[0] +
                 (c.silent ? ", then silent" : ""));
    TempDir dir;
    EndlessPipe stream(c.head, c.silent);
    RunOptions options = copies.use();
    options.inputFd = stream.readEnd();
    options.unnamedFileError = c.unnamedFileError;
    // A copy without end would fill the disk: the limit fails it first,
    // and the alarm ends a run that waits.
    options.fileSizeLimit = std::size_t{64} << 20;
    options.timeout = 60;
    EXPECT_EQ((Outcome{2, "", "morvex: /dev/stdin: unsupported .PDB file.\n"}),
              runMorvex(c.args, dir.path(), options));
    EXPECT_TRUE(copies.empty()) << "a copy was left behind";
    if (c.args[0] == "e") {
      EXPECT_TRUE(std::filesystem::exists(dir.path() + "/1.txt"));
      EXPECT_EQ("", loadFile(dir.path() + "/1.txt"));
    }
  }
  if (leftOut > 0) {
    GTEST_SKIP() << leftOut << " cases without unnamed files left out: no "
                 << "filter of system calls here";
  }
}

TEST(Pipes, ASizeLimitBelowAStreamFailsItsCopy) {
  // Short memos, whose listing is longer than the database: a limit between
  // the two lets the copy through and stops the listing.
  PdbDatabase memos{"MemoDB", {}, {}};
  for (std::uint32_t id = 1; id <= 2000; ++id) {
    memos.records.push_back({0, id, memoData(std::to_string(id))});
  }
  const std::string database = buildPdb(memos);
  TempDir dir;
  dir.write("database.pdb", database);
  const std::string listing = runMorvex({"v", "database.pdb"}, dir.path()).out;
  const std::size_t between = (database.size() + listing.size()) / 2;
  ASSERT_LT(database.size(), between);
  ASSERT_LT(between, listing.size());
  const Outcome NotCopied = {1, "", "database.pdb: File too large\n"};
  // Past the copy, a limit ends the process as it does for a regular file.
  const Outcome Ended = {128 + SIGXFSZ, listing.substr(0, between), ""};
  const struct {
    std::vector<std::string> args;  // The path goes in after the command.
    bool fromPipe;
    std::size_t limit;
    const Outcome& outcome;
  } cases[] = {
      {{"v"}, true, database.size() - 1, NotCopied},
      {{"p", "1"}, true, database.size() / 2, NotCopied},
      {{"e", "1"}, true, 100, NotCopied},
      {{"v"}, true, between, Ended},
      {{"v"}, false, between, Ended},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] +
                 (c.fromPipe ? " from a pipe, " : " from a file, ") +
                 std::to_string(c.limit) + " bytes");
    TempDir run;
    Outcome outcome;
    if (c.fromPipe) {
      outcome = runOnFifo(run, database, c.args, {.fileSizeLimit = c.limit});
    } else {
      std::vector<std::string> args = c.args;
      args.insert(args.begin() + 1, "database.pdb");
      run.write("database.pdb", database);
      outcome = runMorvex(args, run.path(), {.fileSizeLimit = c.limit});
    }
    EXPECT_EQ(c.outcome.status, outcome.status);
    EXPECT_EQ(c.outcome.err, outcome.err);
    EXPECT_TRUE(sameBytes(c.outcome.out, outcome.out));
    // A copy that fails is a database not opened, which creates no file.
    EXPECT_FALSE(std::filesystem::exists(run.path() + "/1.txt"));
  }
}

TEST(Pipes, APipeIsNotOpenedWhenItCannotBeCopied) {
  TempDir dir;
  EXPECT_EQ((Outcome{1, "", "database.pdb: No such file or directory\n"}),
            runOnFifo(dir, example("MemoDB.pdb"), {"v"},
                      {.environment = {{"TMPDIR", "/nonexistent/dir"}}}));
}

TEST(Pipes, ACopyThatCannotBeMadeLeavesTheExportedFileAsItWas) {
  const std::string memos = example("MemoDB.pdb");
  const struct {
    const char* why;
    RunOptions options;
    const char* reason;
  } cases[] = {
      {"no temporary folder",
       {.environment = {{"TMPDIR", "/nonexistent/dir"}}},
       "No such file or directory"},
      {"a read-only one", {.unnamedFileError = EROFS}, "Read-only file system"},
      {"a full one", {.unnamedFileError = ENOSPC}, "No space left on device"},
      {"no descriptor left",
       {.unnamedFileError = EMFILE},
       "Too many open files"},
      {"a file-size limit", {.fileSizeLimit = 100}, "File too large"},
  };
  int leftOut = 0;
  for (const auto& c : cases) {
    // Without the filter the child could not start, and the FIFO's feeder
    // would wait for a reader for ever.
    if (c.options.unnamedFileError != 0 && !systemCallsCanBeFailed()) {
      ++leftOut;
      continue;
    }
    for (const char* before : {"OLD\n", static_cast<const char*>(nullptr)}) {
      SCOPED_TRACE(std::string(c.why) + (before ? ", a file there" : ""));
      TempDir dir;
      const std::string file = dir.path() + "/13a7.txt";
      if (before) {
        dir.write("13a7.txt", before);
      }
      EXPECT_EQ((Outcome{1, "", "database.pdb: "s + c.reason + "\n"}),
                runOnFifo(dir, memos, {"e", "13a7"}, c.options));
      EXPECT_EQ(before != nullptr, std::filesystem::exists(file));
      if (before) {
        EXPECT_EQ(before, loadFile(file));
      }
    }
  }
  if (leftOut > 0) {
    GTEST_SKIP() << leftOut << " cases of a refused copy left out: no "
                 << "filter of system calls here";
  }
}

TEST(Pipes, StandardOutputOntoTheDatabaseWritesNothing) {
  TempDir dir;
  std::string memos = example("MemoDB.pdb");
  const std::string database = dir.path() + "/MemoDB.pdb";
  // As the shell's >> opens it.
  auto appended = [&](const std::vector<std::string>& args) {
    int fd = ::open(database.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    Outcome outcome =
        runMorvex(args, dir.path(), {.capture = ToFiles{.output = fd}});
    ::close(fd);
    return outcome;
  };
  const struct {
    std::vector<std::string> args;
    bool ownPipe;  // Else standard output is appended to the database.
  } cases[] = {
      {{"v", "MemoDB.pdb"}, false},
      {{"p", "MemoDB.pdb", "13a7"}, false},
      // As in "morvex v /dev/stdout | cat": a copy of the tool's own output
      // pipe would wait for ever.
      {{"v", "/dev/stdout"}, true},
      {{"p", "/dev/stdout", "13a7"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    dir.write("MemoDB.pdb", memos);
    Outcome outcome = c.ownPipe
                          ? runMorvex(c.args, dir.path(),
                                      {.capture = ThroughPipe{}, .timeout = 10})
                          : appended(c.args);
    EXPECT_EQ((Outcome{2, "",
                       "morvex: " + c.args[1] +
                           ": can't write to standard output.\n"}),
              outcome);
    EXPECT_EQ(memos, loadFile(database));
  }
  // e does not write to standard output.
  EXPECT_EQ(0, appended({"e", "MemoDB.pdb", "13a7"}).status);
  EXPECT_EQ(memos, loadFile(database));
  EXPECT_EQ(runMorvex({"p", "MemoDB.pdb", "13a7"}, dir.path()).out,
            loadFile(dir.path() + "/13a7.txt"));
}

TEST(Pipes, ANonBlockingPipeThatIsReadLateGetsEveryByte) {
  TempDir dir;
  const std::string text = unrepeatingText(3 * OutputFile::BufferSize + 5);
  PdbDatabase memos{"MemoDB", {}, {{0, 1, memoData(text)}}};
  for (std::uint32_t id = 2; id <= 2000; ++id) {
    memos.records.push_back({0, id, memoData(text.substr(id * 101, 100))});
  }
  dir.write("MemoDB.pdb", buildPdb(memos));
  // A listing that ends in a message, its lines as long as a pipe holds:
  // the message then meets a full pipe.
  auto cutToDos = [&](std::size_t firstLength) {
    PdbDatabase todo{"ToDoDB", {}, {}};
    todo.records.push_back(
        {0, 1, toDoData(0xFFFF, 1, text.substr(0, firstLength), "")});
    todo.records.push_back({0, 2, toDoData(0xFFFF, 1, "ok", "")});
    todo.records.push_back({0, 3, "\x07"});  // Cut inside its due date.
    dir.write("ToDoDB.pdb", buildPdb(todo));
  };
  int probe[2];
  ASSERT_EQ(0, ::pipe(probe));
  const std::size_t capacity =
      static_cast<std::size_t>(::fcntl(probe[0], F_GETPIPE_SZ));
  ::close(probe[0]);
  ::close(probe[1]);
  cutToDos(0);
  cutToDos(capacity - runMorvex({"v", "ToDoDB.pdb"}, dir.path()).out.size());
  const struct {
    std::vector<std::string> args;
    bool withStandardError = false;
  } cases[] = {
      {{"v", "MemoDB.pdb"}},
      {{"p", "MemoDB.pdb", "1"}},
      // Standard error shares the pipe.
      {{"v", "ToDoDB.pdb"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ThroughPipe pipe = {.withStandardError = c.withStandardError};
    Outcome expected = runMorvex(c.args, dir.path(), {.capture = pipe});
    ASSERT_GT(expected.out.size(), capacity);
    pipe.reader = PipeReader::Late;
    Outcome late =
        runMorvex(c.args, dir.path(), {.capture = pipe, .timeout = 60});
    EXPECT_EQ(expected.status, late.status);
    EXPECT_EQ(expected.err, late.err);
    EXPECT_TRUE(sameBytes(expected.out, late.out));
  }
}

TEST(Pipes, AReportIntoAFullNonBlockingPipeArrivesWhole) {
  TempDir dir;
  // Paths that never repeat, so that a line resumed from the wrong place
  // after a partial write shows: one too long for the system, and one that
  // it opens, both making report lines longer than a page.
  const std::string tooLong = unrepeatingText(5000);
  std::string detour;
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    std::string name = unrepeatingText(251, seed);
    std::replace(name.begin(), name.end(), '/', '_');
    std::filesystem::create_directory(dir.path() + "/" + name);
    detour += name + "/../";
  }
  const std::string memos = detour + "MemoDB.pdb";
  dir.write("MemoDB.pdb", example("MemoDB.pdb"));
  const struct {
    std::vector<std::string> args;
    Outcome outcome;      // With a standard error that blocks.
    bool stream = false;  // The database is a pipe that cannot be copied.
  } cases[] = {
      {{"v", "missing.pdb"},
       {1, "", "missing.pdb: No such file or directory\n"}},
      {{"v", ""}, {1, "", "No such file or directory\n"}},
      {{"v", "/dev/stdin"},
       {1, "", "/dev/stdin: No such file or directory\n"},
       true},
      {{"v", tooLong}, {1, "", tooLong + ": File name too long\n"}},
      {{"p", memos, "1f"},
       {2, "", "morvex: " + memos + ": 00001fno such UID.\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1].substr(0, 20));
    auto run = [&](RunOptions options) {
      EndlessPipe stream(example("MemoDB.pdb"), true);
      if (c.stream) {
        options.environment = {{"TMPDIR", "/nonexistent/dir"}};
        options.inputFd = stream.readEnd();
      }
      options.timeout = 60;
      return runMorvex(c.args, dir.path(), options);
    };
    EXPECT_EQ(c.outcome, run({}));
    Outcome full =
        run({.capture = ThroughPipe{.withStandardError = true,
                                    .reader = PipeReader::FullFromTheStart}});
    EXPECT_EQ(c.outcome.status, full.status);
    EXPECT_TRUE(sameBytes(c.outcome.out + c.outcome.err, full.out));
  }
}
