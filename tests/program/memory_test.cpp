// A text of any length goes from the database to the output through the
// same few MiB: the built binary's peak resident size is the same for a
// text of 1 MiB and one of 300 MiB, whether it goes to a pipe or to e's
// file. And when even that much cannot be had, the binary says so and
// stops; it never aborts. Both are promises about the binary as people run
// it: under the sanitizers the tests only watch the same runs for crashes
// and reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/fence.h"
#include "base/input_file.h"
#include "base/output_file.h"
#include "base/page_buffer.h"
#include "tests/support/file_io.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdb_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/test_support.h"

namespace {

// A sanitizer's runtime maps terabytes of shadow memory before main, which
// no data limit that the tool could run under allows, and its own memory
// grows with the work it watches. HasAddressSanitizer tells of the binary
// too: it is built as the tests are.

// A memo database whose one record is |textSize| bytes of text with neither
// a NUL nor a line end, written a block at a time.
std::string writeLongMemo(const TempDir& dir, std::size_t textSize) {
  std::string path =
      dir.write("MemoDB.pdb", buildPdb({"MemoDB", {}, {{0, 1, ""}}}));
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  const std::string block(1 << 20, 'x');
  for (std::size_t left = textSize; left > 0;) {
    std::size_t n = std::min(left, block.size());
    ssize_t done = ::write(fd, block.data(), n);
    if (done <= 0) {
      ADD_FAILURE() << "cannot write " << path;
      break;
    }
    left -= static_cast<std::size_t>(done);
  }
  ::close(fd);
  return path;
}

struct Peak {
  int status = -1;
  unsigned long long written = 0;
  long kib = 0;  // Peak resident size.
};

// Runs the binary in |directory| under peak_rss, its standard output on a
// pipe.
Peak measure(const std::string& directory,
             const std::vector<std::string>& args) {
  Outcome report = runMorvex(args, directory, {.wrapper = PEAK_RSS_BINARY});
  Peak peak;
  EXPECT_EQ(3, std::sscanf(report.out.c_str(), "%d %llu %ld", &peak.status,
                           &peak.written, &peak.kib));
  EXPECT_EQ(0, report.status);
  return peak;
}

}  // namespace

TEST(Memory, ATextOfAnyLengthStreamsThroughTheSameFewMiB) {
  if (underEmulator()) {
    GTEST_SKIP()
        << "under an emulator the peak size and the limits are its own";
  }
  const std::size_t sizes[] = {std::size_t{1} << 20, std::size_t{300} << 20};
  // p writes the text alone; v the record's head, the text and a newline;
  // e the text alone, into 1.txt.
  const struct {
    const char* command;
    std::size_t overhead;
    bool toFile;
  } commands[] = {{"p", 0, false},
                  {"v", std::string_view("---- 000001 () \n").size(), false},
                  {"e", 0, true}};
  constexpr int CommandCount = sizeof commands / sizeof commands[0];
  long peakKiB[2][CommandCount];  // By size, then by command.
  TempDir dir;
  for (int s = 0; s < 2; ++s) {
    std::string path = writeLongMemo(dir, sizes[s]);
    for (int c = 0; c < CommandCount; ++c) {
      SCOPED_TRACE(std::string(commands[c].command) + " of " +
                   std::to_string(sizes[s] >> 20) + " MiB");
      Peak peak = measure(dir.path(), {commands[c].command, path, "1"});
      EXPECT_EQ(0, peak.status);
      std::size_t written = sizes[s] + commands[c].overhead;
      EXPECT_EQ(commands[c].toFile ? 0 : written, peak.written);
      if (commands[c].toFile) {
        std::string file = dir.path() + "/1.txt";
        EXPECT_EQ(written, std::filesystem::file_size(file));
        std::filesystem::remove(file);
      }
      peakKiB[s][c] = peak.kib;
    }
    std::filesystem::remove(path);
  }
  // A sanitizer's own memory grows with the text it watches go through, by
  // about 1 MiB over these under g++ 14's AddressSanitizer.
  if (HasAddressSanitizer) {
    return;
  }
  for (int c = 0; c < CommandCount; ++c) {
    SCOPED_TRACE(commands[c].command);
    EXPECT_LT(std::max(peakKiB[0][c], peakKiB[1][c]), 4 * 1024);
    EXPECT_LT(std::labs(peakKiB[1][c] - peakKiB[0][c]), 1024)
        << peakKiB[0][c] << " KiB for 1 MiB, " << peakKiB[1][c]
        << " KiB for 300 MiB";
  }
}

TEST(Memory, RunningOutOfMemoryIsReportedAndNeverAborts) {
  if (underEmulator()) {
    GTEST_SKIP()
        << "under an emulator the peak size and the limits are its own";
  }
  if (HasAddressSanitizer) {
    GTEST_SKIP() << "the sanitizer's shadow memory exceeds any data limit";
  }
  TempDir dir;
  const std::string database = dir.write(
      "MemoDB.pdb", buildPdb({"MemoDB", {}, {{0, 1, memoData("Buy milk")}}}));
  const std::string Old = "old contents";
  // UIDs with leading zeros: a file name too long to be built without the
  // heap must not be, since the file is emptied before anything can fail.
  auto leadingZeros = [](std::size_t length) {
    return std::string(length - 1, '0') + "1";
  };
  const struct {
    std::vector<std::string> args;
    std::string out;  // When it succeeds.
  } commands[] = {{{"v", "MemoDB.pdb"}, "---- 000001 () Buy milk\n"},
                  {{"p", "MemoDB.pdb", "1"}, "Buy milk"},
                  {{"e", "MemoDB.pdb", "1"}, ""},
                  {{"e", "MemoDB.pdb", leadingZeros(12)}, ""},
                  {{"e", "MemoDB.pdb", leadingZeros(31)}, ""},
                  {{"e", "MemoDB.pdb", leadingZeros(200)}, ""},
                  // Copied first, through a buffer of its own.
                  {{"v", "/dev/stdin"}, "---- 000001 () Buy milk\n"},
                  {{"p", "/dev/stdin", "1"}, "Buy milk"},
                  {{"e", "/dev/stdin", "1"}, ""}};
  // Far more than the tool needs, and the top of the search.
  constexpr std::size_t Plenty = std::size_t{32} << 20;
  // Down to two buffers below, the bulk of what the tool allocates, each of
  // its allocations fails in turn; further down, the C++ runtime cannot
  // even make room for raising an error, and further still the loader
  // cannot start the binary (status 127, as the child's failed exec too).
  constexpr int NotStarted = 127;
  constexpr std::size_t Buffers =
      InputFile::BufferSize + OutputFile::BufferSize;
  // The data limit counts what the tool maps; the address-space limit the
  // stack as well, which then cannot grow either.
  for (const auto& c : commands) {
    for (bool addressSpace : {false, true}) {
      SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back() +
                   (addressSpace ? ", address space" : ", data"));
      const bool exports = c.args[0] == "e";
      const bool piped = c.args[1] == "/dev/stdin";
      const Outcome Reported = {
          2, "",
          "morvex: " + c.args[1] + ": " + fixtures::AllocationMessage + "\n"};
      // A stream's copy that cannot have its buffer is a copy not made:
      // the database is not opened, and e's file is left as it was.
      const Outcome NotCopied = {1, "",
                                 c.args[1] + ": Cannot allocate memory\n"};
      const std::string exported =
          exports ? dir.path() + "/" + c.args[2] + ".txt" : "";
      auto run = [&](std::size_t limit) {
        if (exports) {
          dir.write(c.args[2] + ".txt", Old);
        }
        RunOptions options;
        (addressSpace ? options.addressSpaceLimit : options.dataLimit) = limit;
        int pipe[2] = {-1, -1};
        if (piped) {
          EXPECT_EQ(0, ::pipe2(pipe, O_CLOEXEC));
          feed(pipe[1], loadFile(database));
          ::close(pipe[1]);
          options.inputFd = pipe[0];
        }
        Outcome outcome = runMorvex(c.args, dir.path(), options);
        ::close(pipe[0]);
        return outcome;
      };
      auto succeeded = [&](const Outcome& outcome) {
        return outcome == Outcome{0, c.out, ""} &&
               (!exports || loadFile(exported) == "Buy milk");
      };
      // A failure is reported with the file emptied, so that a host never
      // takes the old text for the new one; or, for a stream, it is a copy
      // not made, which leaves the old text. Counts the copies not made.
      int notCopied = 0;
      auto failedAsItMay = [&](const Outcome& outcome) {
        if (piped && outcome == NotCopied) {
          ++notCopied;
          EXPECT_TRUE(!exports || loadFile(exported) == Old);
          return;
        }
        EXPECT_EQ(Reported, outcome);
        if (exports) {
          EXPECT_EQ("", loadFile(exported));
        }
      };
      // The least limit, to a page, that the run succeeds under.
      std::size_t fails = 0;
      std::size_t succeeds = Plenty / PageSize;
      ASSERT_TRUE(succeeded(run(Plenty)));
      while (succeeds - fails > 1) {
        std::size_t middle = fails + (succeeds - fails) / 2;
        if (succeeded(run(middle * PageSize))) {
          succeeds = middle;
        } else {
          fails = middle;
        }
      }
      const std::size_t least = succeeds * PageSize;
      // From a page below it, where the last allocation fails, down to where
      // the first does.
      for (std::size_t below : {PageSize, Buffers / 4, Buffers / 2,
                                Buffers * 3 / 4, Buffers - PageSize}) {
        SCOPED_TRACE(std::to_string(least - below) + " bytes, " +
                     std::to_string(below) + " below the least that succeeds");
        Outcome outcome = run(least - below);
        if (!succeeded(outcome)) {
          failedAsItMay(outcome);
        }
      }
      // Every page of the address space, where one page more of stack or
      // of a mapping is what fails.
      const std::size_t step = addressSpace ? PageSize : 4 * PageSize;
      for (std::size_t limit = least - Buffers; limit > PageSize;
           limit -= step) {
        SCOPED_TRACE(std::to_string(limit) + " bytes");
        Outcome outcome = run(limit);
        if (outcome.status == NotStarted) {
          break;
        }
        failedAsItMay(outcome);
      }
      // The copy's buffer is the first that a stream needs.
      EXPECT_EQ(piped, notCopied > 0);
    }
  }
}

TEST(Memory, APipedDatabaseUnderASmallStackGivesWhatTheFileGives) {
  if (underEmulator()) {
    GTEST_SKIP()
        << "under an emulator the peak size and the limits are its own";
  }
  if (HasAddressSanitizer) {
    GTEST_SKIP() << "the sanitizer's own frames take a stack of their own size";
  }
  TempDir dir;
  const std::string database = dir.write(
      "MemoDB.pdb", loadFile(std::string(EXAMPLES_DIR) + "/MemoDB.pdb"));
  const std::vector<std::string> commands[] = {
      {"v"}, {"p", "13a7"}, {"e", "13a7"}};
  // From a little above the least that the listing of a file runs under
  // (the loader's and the C runtime's own, and where the system puts the
  // stack's top moves it by a few KiB), which a lookup must not need more
  // than, to far more than a buffer.
  for (std::size_t kib : {24, 32, 40, 48, 64, 96, 120, 128, 136, 144, 192}) {
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0] + " under " + std::to_string(kib) + " KiB");
      auto run = [&](const char* path, int input) {
        std::vector<std::string> args = command;
        args.insert(args.begin() + 1, path);
        Outcome outcome = runMorvex(
            args, dir.path(), {.inputFd = input, .stackLimit = kib << 10});
        if (command[0] == "e") {
          outcome.out = loadFile(dir.path() + "/13a7.txt");
        }
        return outcome;
      };
      const Outcome fromFile = run("MemoDB.pdb", -1);
      ASSERT_EQ(0, fromFile.status);
      int pipe[2];
      ASSERT_EQ(0, ::pipe2(pipe, O_CLOEXEC));
      feed(pipe[1], loadFile(database));
      ::close(pipe[1]);
      EXPECT_EQ(fromFile, run("/dev/stdin", pipe[0]));
      ::close(pipe[0]);
    }
  }
}
