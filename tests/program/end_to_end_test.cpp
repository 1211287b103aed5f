// The built binary through its command line: output, errors, exit status
// and the files it writes, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "base/output_file.h"
#include "tests/support/file_io.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdb_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {

using fixtures::UsageText;

// Each fixture test starts with a sound memo database and a to-do database damaged in its last
// record, both in a temporary directory of its own. The binary runs there, so arguments and
// reports use bare file names. An Outcome holds the status, the output and the errors, in that
// order, and is mostly compared whole. Where a FIFO is involved, a thread serves its other end,
// because opening one end normally blocks until the other is opened. The tests outside the fixture
// write their own databases.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    // Attributes 0x41 show up in the listing as the mark X and category 1, Business; 0x00 shows no
    // mark and category 0, Unfiled.
    dir_.write("MemoDB.pdb",
               buildPdb({"MemoDB",
                         {"Unfiled", "Business"},
                         {{0x41, 0x13a7, memoData("Shopping list\nmilk")},
                          {0x00, 0x1a2b, memoData("second")}}}));
    // The fourth record's data is cut inside its due date.
    PdbDatabase todo{"ToDoDB", {}, {}};
    for (std::uint32_t id = 1; id <= 3; ++id) {
      todo.records.push_back({0, id, toDoData(0xFFFF, 1, "ok", "")});
    }
    // One byte of a two-byte due date. This record has to stay last: the data lies back to back,
    // so a record after it would supply the missing byte and nothing would be cut.
    todo.records.push_back({0, 4, "\x07"});
    dir_.write("ToDoDB.pdb", buildPdb(todo));
  }

  Outcome run(const std::vector<std::string>& args,
              Capture capture = ToFiles{}) {
    return runMorvex(args, dir_.path(), {.capture = capture});
  }
  std::string file(const std::string& name) {
    return loadFile(dir_.path() + "/" + name);
  }
  bool exists(const std::string& name) {
    return std::filesystem::exists(dir_.path() + "/" + name);
  }
  // Collects names only, so comparing two sets shows files created or removed but not changed
  // contents.
  std::set<std::string> fileNames() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TempDir dir_;
};

}  // namespace

TEST_F(EndToEnd, EachCommandLineGivesItsOutputReportAndStatus) {
  const std::string Missing = "missing.pdb: No such file or directory\n";
  const std::string CutListing =
      "---- 000001 ()            [ ] 1 ok\n"
      "---- 000002 ()            [ ] 1 ok\n"
      "---- 000003 ()            [ ] 1 ok\n"
      "---- 000004 () ";
  const std::string CutReport =
      "morvex: ToDoDB.pdb: " + fixtures::EOFMessage + "\n";
  const struct {
    std::vector<std::string> args;
    Outcome outcome;
    Capture capture = ToFiles{};
  } cases[] = {
      {{}, {255, "", UsageText}},
      {{"v"}, {255, "", UsageText}},
      {{"x"}, {255, "", UsageText}},
      {{"x", "missing.pdb"}, {2, "", "morvex: xunsupported command.\n"}},
      {{"", "missing.pdb"}, {2, "", "morvex: unsupported command.\n"}},
      {{"V", "MemoDB.pdb"}, {2, "", "morvex: Vunsupported command.\n"}},
      {{"e", "missing.pdb"}, {2, "", "morvex: -e option needs UID.\n"}},
      {{"p", "missing.pdb"}, {2, "", "morvex: -p option needs UID.\n"}},
      {{"v", "missing.pdb"}, {1, "", Missing}},
      {{"p", "missing.pdb", "1"}, {1, "", Missing}},
      {{"v", "MemoDB.pdb", "extra", "args"},
       {0,
        "-X-- 0013a7 (Business) Shopping list\n---- 001a2b ( Unfiled) second\n",
        ""}},
      {{"view", "MemoDB.pdb"},
       {0,
        "-X-- 0013a7 (Business) Shopping list\n---- 001a2b ( Unfiled) second\n",
        ""}},
      {{"p", "MemoDB.pdb", "13a7"}, {0, "Shopping list\nmilk", ""}},
      {{"print", "MemoDB.pdb", "0x13A7", "extra"},
       {0, "Shopping list\nmilk", ""}},
      {{"p", "MemoDB.pdb", "1a2b"}, {0, "second", ""}},
      {{"p", "MemoDB.pdb", "1a2c"},
       {2, "", "morvex: MemoDB.pdb: 001a2cno such UID.\n"}},
      {{"p", "MemoDB.pdb", "100000000"},
       {2, "", "morvex: MemoDB.pdb: ffffffffno such UID.\n"}},
      {{"v", "ToDoDB.pdb"}, {2, CutListing, CutReport}},
      // Through one pipe, as on a terminal, the begun line comes first.
      {{"v", "ToDoDB.pdb"},
       {2, CutListing + CutReport, ""},
       ThroughPipe{.withStandardError = true}},
      {{"p", "ToDoDB.pdb", "4"}, {2, "", CutReport}},
      {{"v", "."}, {2, "", "morvex: .: unsupported .PDB file.\n"}},
      // A directory opens for reading, but its first read fails.
      {{"v", "somefolder"},
       {2, "", "morvex: somefolder: unsupported .PDB file.\n"}},
      {{"p", "somefolder", "1"},
       {2, "", "morvex: somefolder: unsupported .PDB file.\n"}},
  };
  std::filesystem::create_directory(dir_.path() + "/somefolder");
  const std::set<std::string> fixtures = fileNames();
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) {
      line += " '" + arg + "'";
    }
    SCOPED_TRACE(line);
    EXPECT_EQ(c.outcome, run(c.args, c.capture));
  }
  // None of these commands writes a file, whatever it was given.
  EXPECT_EQ(fixtures, fileNames());
}

TEST_F(EndToEnd, ExportWritesTheRecordToTheUIDNamedFile) {
  // The record is looked up by the UID's value, but the file takes its name from the argument as
  // typed, hence 0x13A7.txt and not 13a7.txt.
  EXPECT_EQ((Outcome{0, "", ""}), run({"e", "MemoDB.pdb", "0x13A7"}));
  EXPECT_EQ("Shopping list\nmilk", file("0x13A7.txt"));

  // An existing file is emptied; a missing record leaves it empty.
  EXPECT_EQ((Outcome{2, "", "morvex: MemoDB.pdb: 00001fno such UID.\n"}),
            run({"e", "MemoDB.pdb", "1f"}));
  EXPECT_EQ("", file("1f.txt"));
  dir_.write("zz.txt", "old contents");
  // No digit of zz is hexadecimal, so it reads as UID 0, which no record here has.
  EXPECT_EQ((Outcome{2, "", "morvex: MemoDB.pdb: 000000no such UID.\n"}),
            run({"e", "MemoDB.pdb", "zz"}));
  EXPECT_EQ("", file("zz.txt"));

  // Created even when the database turns out unreadable.
  dir_.write("Other.pdb", "OtherDB\0"s);
  EXPECT_EQ((Outcome{2, "", "morvex: Other.pdb: unsupported .PDB file.\n"}),
            run({"e", "Other.pdb", "12zz"}));
  EXPECT_TRUE(exists("12zz.txt"));

  // A database that cannot be opened creates nothing.
  EXPECT_EQ(1, run({"e", "missing.pdb", "77"}).status);
  EXPECT_FALSE(exists("77.txt"));

  // Slashes in the argument stay in the path, so this names a file in a directory that does not
  // exist, and the open fails.
  EXPECT_EQ((Outcome{2, "", "morvex: MemoDB.pdb: can't open the file.\n"}),
            run({"e", "MemoDB.pdb", "no/such/dir/13a7"}));
}

TEST_F(EndToEnd, ExportNeverEmptiesTheDatabaseItself) {
  const std::string database = file("MemoDB.pdb");
  // This copy of the database bears the very name that exporting record 13a7 would write to.
  dir_.write("13a7.txt", database);
  // The link is the same file under another name, so comparing the two paths as text would not
  // reveal that the output is the input.
  std::filesystem::create_hard_link(dir_.path() + "/MemoDB.pdb",
                                    dir_.path() + "/1a2b.txt");
  const struct {
    const char* database;
    const char* uid;
    bool fifo = false;  // The database arrives through a FIFO of that name.
  } cases[] = {
      {"13a7.txt", "13a7"},
      {"MemoDB.pdb", "1a2b"},  // Through a hard link.
      // A writer onto the database's own FIFO would wait for a reader that
      // only the run itself could be.
      {"1.txt", "1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.database);
    std::thread feeder;
    if (c.fifo) {
      const std::string path = dir_.path() + "/" + c.database;
      ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
      // Opening the FIFO for writing blocks until the run opens it for reading, so it must happen
      // beside the run and not before it.
      feeder = std::thread([path, &database] {
        // The run may close the FIFO before taking all the data; the write would then raise
        // SIGPIPE, which by default ends the whole test program.
        ignoreBrokenPipes();
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        feed(fd, database);
        ::close(fd);
      });
    }
    // The timeout turns a run that waits on its own FIFO into a failed test instead of one that
    // never ends.
    EXPECT_EQ(
        (Outcome{2, "", "morvex: "s + c.database + ": can't open the file.\n"}),
        runMorvex({"e", c.database, c.uid}, dir_.path(), {.timeout = 10}));
    if (c.fifo) {
      // Lets the feeder go should the run have failed before its open.
      ::close(::open((dir_.path() + "/" + c.database).c_str(),
                     O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      // A std::thread destroyed while still joinable terminates the program, so the join must come
      // before the end of this round. It also keeps the feeder from using the database string
      // after the test has returned.
      feeder.join();
    }
  }
  // A refusal that came only after the output was opened for writing would have left these empty.
  EXPECT_EQ(database, file("13a7.txt"));
  EXPECT_EQ(database, file("MemoDB.pdb"));
}

TEST_F(EndToEnd, ExportIntoAFIFOWaitsForItsReader) {
  // More than a pipe holds: a host that feeds it whole before it reads the
  // record must not wait for a run that waits for its reader.
  dir_.write("BigMemoDB.pdb",
             buildPdb({"MemoDB",
                       {},
                       {{0, 0x13a7, memoData(unrepeatingText(200 * 1024))}}}));
  const std::string fifo = dir_.path() + "/13a7.txt";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const struct {
    const char* path;
    const char* database;  // Through a pipe on standard input when they
                           // differ; its copy then comes before the open.
  } cases[] = {
      {"MemoDB.pdb", "MemoDB.pdb"},
      {"/dev/stdin", "MemoDB.pdb"},
      {"/dev/stdin", "BigMemoDB.pdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.database);
    const std::string expected = run({"p", c.database, "13a7"}).out;
    ASSERT_FALSE(expected.empty());
    const bool piped = c.path != std::string_view(c.database);
    int pipe[2];
    ASSERT_EQ(0, ::pipe2(pipe, O_CLOEXEC));
    std::string received;
    std::atomic<bool> hostDone = false;
    // One thing at a time: the whole database down the pipe, then the
    // record from the FIFO.
    std::thread host([&] {
      ignoreBrokenPipes();
      if (piped) {
        feed(pipe[1], file(c.database));
      }
      ::close(pipe[1]);
      // Comes late, so that the run must wait for it.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
      received = readAll(fd);
      ::close(fd);
      hostDone = true;
    });
    EXPECT_EQ((Outcome{0, "", ""}),
              runMorvex({"e", c.path, "13a7"}, dir_.path(),
                        {.inputFd = pipe[0], .timeout = 10}));
    // Lets the host go should the run have ended before its open: the
    // pipe's writes then fail, and the FIFO's open finds a writer.
    ::close(pipe[0]);
    while (!hostDone) {
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    host.join();
    EXPECT_TRUE(sameBytes(expected, received));
  }
}

TEST_F(EndToEnd, TheExportedFileHasMode0664LessTheUmask) {
  // The umask belongs to the process and is inherited by the binary it starts. It is put back
  // right after the run so that other tests do not see it. 0664 without the bits of 022 leaves
  // 0644.
  mode_t old = umask(022);
  run({"e", "MemoDB.pdb", "13a7"});
  umask(old);
  struct stat status;
  ASSERT_EQ(0, stat((dir_.path() + "/13a7.txt").c_str(), &status));
  EXPECT_EQ(0644u, status.st_mode & 0777);
  old = umask(0);
  // Another UID, and so a new file: the mode is applied only on creation, and exporting 13a7 again
  // would keep the 0644 from before.
  run({"e", "MemoDB.pdb", "1a2b"});
  umask(old);
  ASSERT_EQ(0, stat((dir_.path() + "/1a2b.txt").c_str(), &status));
  EXPECT_EQ(0664u, status.st_mode & 0777);
}

TEST_F(EndToEnd, WriteFailuresAreReported) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  // Through the link the export opens the full device, where opening succeeds and writing fails.
  // That reaches the write error rather than the open error.
  std::filesystem::create_symlink("/dev/full", dir_.path() + "/13a7.txt");
  EXPECT_EQ((Outcome{2, "", "morvex: MemoDB.pdb: can't write the file.\n"}),
            run({"e", "MemoDB.pdb", "13a7"}));
  // The same device as standard output: the report now names standard output instead of the file.
  EXPECT_EQ(
      (Outcome{2, "", "morvex: MemoDB.pdb: can't write to standard output.\n"}),
      runMorvex({"p", "MemoDB.pdb", "13a7"}, dir_.path(),
                {.capture = ToFiles{.output = "/dev/full"}}));
  EXPECT_EQ(
      (Outcome{2, "", "morvex: MemoDB.pdb: can't write to standard output.\n"}),
      runMorvex({"v", "MemoDB.pdb"}, dir_.path(),
                {.capture = ToFiles{.output = "/dev/full"}}));
}

TEST(EndToEndExamples, TheWorkedExamplesGiveTheirTextsThroughTheBinary) {
  TempDir dir;
  for (const fixtures::WorkedExample& example : fixtures::workedExamples()) {
    SCOPED_TRACE(example.fileName);
    dir.write(example.fileName, example.bytes);
    EXPECT_EQ((Outcome{0, example.listing, ""}),
              runMorvex({"v", example.fileName}, dir.path()));
    char uid[16];
    // Lower-case hex without leading zeros or 0x. A 32-bit ID takes at most eight digits and a
    // NUL, so 16 bytes are ample.
    std::snprintf(uid, sizeof uid, "%x", example.uniqueID);
    EXPECT_EQ((Outcome{0, example.record, ""}),
              runMorvex({"p", example.fileName, uid}, dir.path()));
  }
  // Uses the AddressDB.pdb that the loop has written, so it has to follow it.
  EXPECT_EQ((Outcome{2, "", "morvex: AddressDB.pdb: 001a2bno such UID.\n"}),
            runMorvex({"p", "AddressDB.pdb", "1a2b"}, dir.path()));
}

TEST(EndToEndLongText, ALongTextGoesOutWholeToAPipeAndToAFile) {
  // Three whole buffers and five bytes over, so that full buffers and a short remainder both
  // occur. Text that does not repeat shows a buffer written twice or out of order.
  const std::string text = unrepeatingText(3 * OutputFile::BufferSize + 5);
  // The whole text is expected on a single listing line, which holds only as long as
  // unrepeatingText gives no newline.
  const std::string line = "---- 000001 () " + text + "\n";
  TempDir dir;
  dir.write("MemoDB.pdb", buildPdb({"MemoDB", {}, {{0, 1, memoData(text)}}}));
  // A pipe takes the long spans as they are; a regular file takes whole
  // buffers at aligned offsets.
  const struct {
    std::vector<std::string> args;
    Capture capture;
    // A reference, so the long strings are not copied; text and line must outlive the table.
    const std::string& out;
  } cases[] = {
      {{"p", "MemoDB.pdb", "1"}, ThroughPipe{}, text},
      {{"p", "MemoDB.pdb", "1"}, ToFiles{}, text},
      {{"v", "MemoDB.pdb"}, ThroughPipe{}, line},
      {{"v", "MemoDB.pdb"}, ToFiles{}, line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (std::holds_alternative<ThroughPipe>(c.capture)
                                  ? " to a pipe"
                                  : " to a file"));
    Outcome outcome = runMorvex(c.args, dir.path(), {.capture = c.capture});
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("", outcome.err);
    EXPECT_TRUE(sameBytes(c.out, outcome.out));
  }
  // The export writes to a file that the binary opens itself, a third destination beside the pipe
  // and the redirected output.
  EXPECT_EQ((Outcome{0, "", ""}),
            runMorvex({"e", "MemoDB.pdb", "1"}, dir.path()));
  EXPECT_TRUE(sameBytes(text, loadFile(dir.path() + "/1.txt")));
}
