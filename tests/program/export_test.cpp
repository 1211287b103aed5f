// e writes exactly one file, named by the UID argument and ".txt", with the
// bytes that p writes; a failure after the open leaves that file empty. No
// other file is created or changed, the database least of all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/file_io.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdb_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {

// Every file and directory under |root| by its relative path, with a
// file's bytes, or with the time of its last change when |times| is set.
using Tree = std::map<std::string, std::string>;

Tree snapshot(const std::string& root, bool times = false) {
  Tree tree;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root)) {
    std::string path = entry.path().string();
    std::string& value =
        tree[std::filesystem::relative(entry.path(), root).string()];
    if (times) {
      struct stat status;
      EXPECT_EQ(0, lstat(path.c_str(), &status)) << path;
      value = std::to_string(status.st_mtim.tv_sec) + "." +
              std::to_string(status.st_mtim.tv_nsec);
    } else if (entry.is_regular_file()) {
      value = loadFile(path);
    }
  }
  return tree;
}

class Export : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"MemoDB.pdb", "ToDoDB.pdb", "AddressDB.pdb"}) {
      databases_.write(name, loadFile(std::string(EXAMPLES_DIR) + "/" + name));
    }
    std::string memos = loadFile(std::string(EXAMPLES_DIR) + "/MemoDB.pdb");
    databases_.write("Other.pdb", "OtherDB\0"s + memos.substr(8));
    databases_.write("CutIndex.pdb",
                     memos.substr(0, pdb_layout::entryOffset(1) + 3));
    databases_.write("CutDueDate.pdb",
                     buildPdb({"ToDoDB", {}, {{0, 0x77, "\xff"}}}));
    databases_.write("CutAddressHead.pdb",
                     buildPdb({"AddressDB", {}, {{0, 0x77, longWord(0)}}}));
    before_ = snapshot(databases_.path());
    beforeTimes_ = snapshot(databases_.path(), true);
  }

  void TearDown() override {
    EXPECT_EQ(before_, snapshot(databases_.path())) << "a database changed";
    EXPECT_EQ(beforeTimes_, snapshot(databases_.path(), true))
        << "a database was written";
  }

  std::string database(const std::string& name) const {
    return databases_.path() + "/" + name;
  }

  TempDir databases_;
  Tree before_;
  Tree beforeTimes_;
};

}  // namespace

TEST_F(Export, TheFileHoldsWhatPrintWritesAndIsTheOnlyOneWritten) {
  const struct {
    const char* database;
    const char* uid;
  } cases[] = {
      {"MemoDB.pdb", "13a7"},    {"MemoDB.pdb", "0x13A9"},
      {"MemoDB.pdb", "13ab"},    {"ToDoDB.pdb", "2001"},
      {"ToDoDB.pdb", "2002"},    {"ToDoDB.pdb", "2003"},
      {"AddressDB.pdb", "13aa"}, {"AddressDB.pdb", "13ab"},
      {"AddressDB.pdb", "13ac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.database) + " " + c.uid);
    TempDir work;
    Outcome printed =
        runMorvex({"p", database(c.database), c.uid}, work.path());
    ASSERT_EQ(0, printed.status);
    ASSERT_FALSE(printed.out.empty());
    EXPECT_EQ((Outcome{0, "", ""}),
              runMorvex({"e", database(c.database), c.uid}, work.path()));
    EXPECT_EQ((Tree{{c.uid + ".txt"s, printed.out}}), snapshot(work.path()));
  }
}

TEST_F(Export, AFailureAfterTheOpenLeavesTheFileEmpty) {
  using fixtures::EOFMessage;
  const struct {
    const char* database;
    const char* uid;
    std::string message;
  } cases[] = {
      {"MemoDB.pdb", "1f", "00001fno such UID."},
      {"Other.pdb", "13a7", fixtures::UnsupportedMessage},
      {"CutIndex.pdb", "13a7", EOFMessage},
      {"CutDueDate.pdb", "77", EOFMessage},
      {"CutAddressHead.pdb", "77", EOFMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.database);
    TempDir work;
    std::string path = database(c.database);
    EXPECT_EQ((Outcome{2, "", "morvex: " + path + ": " + c.message + "\n"}),
              runMorvex({"e", path, c.uid}, work.path()));
    EXPECT_EQ((Tree{{c.uid + ".txt"s, ""}}), snapshot(work.path()));
  }
}

TEST_F(Export, AUIDWithADirectoryWritesIntoItAndNowhereElse) {
  TempDir work;
  // The ID is read up to the first character that is no hexadecimal digit.
  std::filesystem::create_directory(work.path() + "/13ab");
  EXPECT_EQ((Outcome{0, "", ""}),
            runMorvex({"e", database("MemoDB.pdb"), "13ab/copy"}, work.path()));
  EXPECT_EQ((Tree{{"13ab", ""}, {"13ab/copy.txt", "Locker\nnumber 12"}}),
            snapshot(work.path()));
}

TEST_F(Export, ADatabaseThatCannotBeOpenedWritesNothing) {
  TempDir work;
  EXPECT_EQ(
      1, runMorvex({"e", database("Missing.pdb"), "13a7"}, work.path()).status);
  EXPECT_EQ(Tree{}, snapshot(work.path()));
}

TEST_F(Export, AUIDLongerThanAPathIsRefusedAndWritesNothing) {
  TempDir work;
  const std::string path = database("MemoDB.pdb");
  EXPECT_EQ((Outcome{2, "", "morvex: " + path + ": can't open the file.\n"}),
            runMorvex({"e", path, std::string(5000, 'a')}, work.path()));
  EXPECT_EQ(Tree{}, snapshot(work.path()));
}

TEST_F(Export, AFileThatCannotBeEmptiedOrClosedIsReported) {
  if (!systemCallsCanBeFailed()) {
    GTEST_SKIP() << "no filter of system calls here: it knows those of x86-64"
                    " and arm64 made by the binary itself";
  }
  const std::string path = database("MemoDB.pdb");
  // The binary starts with the standard three alone; the loader opens one
  // file at a time as 3 and closes it, and the database takes 3 then: the
  // file of e is the first to be 4.
  constexpr int FileDescriptor = 4;
  const struct {
    const char* name;
    long call;
    const char* message;
  } cases[] = {
      {"ftruncate", SYS_ftruncate, "can't open the file."},
      // As a file system that writes only at the close, and fails then.
      {"close", SYS_close, "can't write the file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    work.write("13a7.txt", "old contents");
    EXPECT_EQ((Outcome{2, "", "morvex: " + path + ": " + c.message + "\n"}),
              runMorvex({"e", path, "13a7"}, work.path(),
                        {.failingCall = {.number = c.call,
                                         .error = EIO,
                                         .descriptor = FileDescriptor}}));
  }
}
