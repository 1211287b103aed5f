// The binary started with a standard descriptor closed or failing: the
// files it opens then take the free descriptors, and a report that cannot
// be written must still end the run with its status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/file_io.h"
#include "tests/support/process_runner.h"
#include "tests/support/test_support.h"

namespace {

constexpr int StandardInput = 1 << 0;
constexpr int StandardOutput = 1 << 1;
constexpr int StandardError = 1 << 2;

struct DescriptorCase {
  const char* name;
  std::vector<std::string> args;
  int closed;
  const char* errorPath;
  int status;
  // The report, when it can be read back; "" when it cannot be written.
  std::string err;
};

}  // namespace

TEST(Descriptors, ClosedOrFailingStandardDescriptors) {
  TempDir dir;
  std::string memo = std::string(EXAMPLES_DIR) + "/MemoDB.pdb";
  dir.write("broken.pdb", "MemoDB");
  const std::string canNotWrite =
      "morvex: " + memo + ": can't write to standard output.\n";
  const DescriptorCase cases[] = {
      // The database, or the file that e writes, is descriptor 0.
      {"v, no input", {"v", memo}, StandardInput, nullptr, 0, ""},
      {"p, no input", {"p", memo, "13a7"}, StandardInput, nullptr, 0, ""},
      {"e, no input", {"e", memo, "13a7"}, StandardInput, nullptr, 0, ""},
      {"missing, no input",
       {"v", "missing.pdb"},
       StandardInput,
       nullptr,
       1,
       "missing.pdb: No such file or directory\n"},
      // The database is descriptor 1, and never written to.
      {"v, no output", {"v", memo}, StandardOutput, nullptr, 2, canNotWrite},
      // Reports into a full device, or into no descriptor at all.
      {"usage, full", {}, 0, "/dev/full", 255, ""},
      {"missing, full", {"v", "missing.pdb"}, 0, "/dev/full", 1, ""},
      {"cut, full", {"v", "broken.pdb"}, 0, "/dev/full", 2, ""},
      {"not found, full", {"p", memo, "abcdef"}, 0, "/dev/full", 2, ""},
      {"usage, no error", {}, StandardError, nullptr, 255, ""},
      {"missing, no error",
       {"v", "missing.pdb"},
       StandardError,
       nullptr,
       1,
       ""},
      {"cut, no error", {"v", "broken.pdb"}, StandardError, nullptr, 2, ""},
      {"not found, no error",
       {"p", memo, "abcdef"},
       StandardError,
       nullptr,
       2,
       ""},
      {"e, no error", {"e", memo, "13a7"}, StandardError, nullptr, 0, ""},
  };
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome normal = runMorvex(c.args, dir.path());
    std::string normalFile;
    if (!c.args.empty() && c.args[0] == "e") {
      normalFile = loadFile(dir.path() + "/13a7.txt");
      std::remove((dir.path() + "/13a7.txt").c_str());
    }
    RunOptions options;
    options.closedDescriptors = c.closed;
    options.capture = ToFiles{.errorPath = c.errorPath};
    Outcome outcome = runMorvex(c.args, dir.path(), options);
    EXPECT_EQ(c.status, outcome.status);
    EXPECT_EQ(c.err, outcome.err);
    if (c.status == normal.status && !(c.closed & StandardOutput)) {
      EXPECT_EQ(normal.out, outcome.out);
    }
    if (!normalFile.empty()) {
      EXPECT_EQ(normalFile, loadFile(dir.path() + "/13a7.txt"));
    }
  }
}
