// The built binary through its command line: output, errors, exit status
// and the files it writes, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "base/output_file.h"
#include "tests/pdb_builder.h"
#include "tests/test_support.h"

using namespace std::string_literals;

namespace {

// Runs the built binary on small databases in a temporary directory and compares its exit status,
// output and error text exactly. The fixture writes a sound memo database and a to-do database
// with a cut last record before each test, and the tests then look at the files that the commands
// left behind. Export gets the closest look, since it creates or empties a file named after its
// argument. The last two tests build databases of their own: one follows known records through
// listing and printing, the other sends a text longer than the output buffer to a pipe and to
// files.
const std::string Usage =
    "morvex 1.01 -- PDB-Plugin for QRN\n"
    "usage:\n"
    "       morvex v MemoDB.pdb\n"
    "       morvex e MemoDB.pdb UID\n"
    "       morvex p MemoDB.pdb UID\n";

// Each test gets a fresh directory, so a file that one exports is never found by another.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write("MemoDB.pdb",
               buildPdb({"MemoDB",
                         {"Unfiled", "Business"},
                         {{0x41, 0x13a7, memoData("Shopping list\nmilk")},
                          {0x00, 0x1a2b, memoData("second")}}}));
    // The fourth record's data is cut inside its due date.
    PdbDatabase todo{"ToDoDB", {}, {}};
    // Three whole records come first, so that a listing has lines to show before it fails on the
    // fourth.
    for (std::uint32_t id = 1; id <= 3; ++id) {
      todo.records.push_back({0, id, toDoData(0xFFFF, 1, "ok", "")});
    }
    todo.records.push_back({0, 4, "\x07"});
    dir_.write("ToDoDB.pdb", buildPdb(todo));
  }

  // Runs the binary in the fixture's directory, so that the tests can use bare file names and the
  // messages they expect hold no temporary path.
  Outcome run(const std::vector<std::string>& args,
              Capture capture = Capture::Files) {
    return runMorvex(args, dir_.path(), {.capture = capture});
  }
  std::string file(const std::string& name) {
    return readFile(dir_.path() + "/" + name);
  }
  bool exists(const std::string& name) {
    return std::filesystem::exists(dir_.path() + "/" + name);
  }
  // Names only: comparing two of these sets shows files made or removed, not changed contents.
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

TEST_F(EndToEnd, CommandLineOutcomes) {
  const std::string Missing = "missing.pdb: No such file or directory\n";
  // The last line stops after its head, with no newline: the failure comes when the due date is
  // read, after the head was put out.
  const std::string CutListing =
      "---- 000001 ()            [ ] 1 ok\n"
      "---- 000002 ()            [ ] 1 ok\n"
      "---- 000003 ()            [ ] 1 ok\n"
      "---- 000004 () ";
  const std::string CutReport =
      "morvex: ToDoDB.pdb: unexpected EOF. The file may be broken.\n";
  const struct {
    // Several rows pair a bad command or a lacking UID with a missing file. The complaint is about
    // the command line, with status 2, so those checks must come before the file is opened. The
    // rows with "view" and "print" expect the same as "v" and "p", while a capital "V" is refused.
    std::vector<std::string> args;
    Outcome outcome;
    // Files keeps output and errors apart; OnePipe joins them in |out|, which makes their order
    // visible.
    Capture capture = Capture::Files;
  } cases[] = {
      {{}, {255, "", Usage}},
      {{"v"}, {255, "", Usage}},
      {{"x"}, {255, "", Usage}},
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
      {{"print", "MemoDB.pdb", "0x13A7", "extra"}, {0, "Shopping list\nmilk", ""}},
      {{"p", "MemoDB.pdb", "1a2b"}, {0, "second", ""}},
      {{"p", "MemoDB.pdb", "1a2c"},
       {2, "", "morvex: MemoDB.pdb: 001a2cno such UID.\n"}},
      {{"p", "MemoDB.pdb", "100000000"},
       {2, "", "morvex: MemoDB.pdb: ffffffffno such UID.\n"}},
      {{"v", "ToDoDB.pdb"}, {2, CutListing, CutReport}},
      // Through one pipe, as on a terminal, the begun line comes first.
      {{"v", "ToDoDB.pdb"}, {2, CutListing + CutReport, ""}, Capture::OnePipe},
      {{"p", "ToDoDB.pdb", "4"}, {2, "", CutReport}},
      {{"v", "."}, {2, "", "morvex: .: unsupported .PDB file.\n"}},
  };
  // Taken before the first run, as the state that the whole table must leave unchanged.
  const std::set<std::string> fixtures = fileNames();
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) {
      // The quotes keep an empty argument visible in the trace.
      line += " '" + arg + "'";
    }
    SCOPED_TRACE(line);
    EXPECT_EQ(c.outcome, run(c.args, c.capture));
  }
  // None of these commands writes a file, whatever it was given.
  EXPECT_EQ(fixtures, fileNames());
}

// The file is named after the argument as typed, not after the number it stands for: 0x13A7 finds
// record 0x13a7 but writes 0x13A7.txt. The file is opened before the record is looked up, which is
// why a failed export can still leave an empty one.
TEST_F(EndToEnd, ExportWritesTheRecordToTheUIDNamedFile) {
  EXPECT_EQ((Outcome{0, "", ""}), run({"e", "MemoDB.pdb", "0x13A7"}));
  EXPECT_EQ("Shopping list\nmilk", file("0x13A7.txt"));

  // An existing file is emptied; a missing record leaves it empty.
  EXPECT_EQ((Outcome{2, "", "morvex: MemoDB.pdb: 00001fno such UID.\n"}),
            run({"e", "MemoDB.pdb", "1f"}));
  EXPECT_EQ("", file("1f.txt"));
  // "zz" converts to 0, which no record has, so the export fails after the old contents are gone.
  dir_.write("zz.txt", "old contents");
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

  // The argument becomes part of a path whose directory does not exist, so the output cannot be
  // opened; the message still names the database.
  EXPECT_EQ((Outcome{2, "", "morvex: MemoDB.pdb: can't open the file.\n"}),
            run({"e", "MemoDB.pdb", "no/such/dir/13a7"}));
}

// The output can be the database in two ways: by the same name, or by another name for the same
// file. Both must be refused before anything is truncated, since opening for writing would destroy
// the input.
TEST_F(EndToEnd, ExportNeverEmptiesTheDatabaseItself) {
  std::string database = file("MemoDB.pdb");
  dir_.write("13a7.txt", database);
  // The link's name differs from the database's, so comparing names would not find the clash.
  std::filesystem::create_hard_link(dir_.path() + "/MemoDB.pdb",
                                    dir_.path() + "/1a2b.txt");
  EXPECT_EQ((Outcome{2, "", "morvex: 13a7.txt: can't open the file.\n"}),
            run({"e", "13a7.txt", "13a7"}));
  EXPECT_EQ((Outcome{2, "", "morvex: MemoDB.pdb: can't open the file.\n"}),
            run({"e", "MemoDB.pdb", "1a2b"}));
  // The error message alone would not show that the file was left whole, so the contents are
  // compared too.
  EXPECT_EQ(database, file("13a7.txt"));
  EXPECT_EQ(database, file("MemoDB.pdb"));
}

TEST_F(EndToEnd, TheExportedFileHasMode0664LessTheUmask) {
  // The child process inherits the umask. It is put back straight after the run, so that files
  // made later by the tests are not affected.
  mode_t old = umask(022);
  run({"e", "MemoDB.pdb", "13a7"});
  umask(old);
  struct stat status;
  ASSERT_EQ(0, stat((dir_.path() + "/13a7.txt").c_str(), &status));
  // 0664 without the bits of 022 is 0644: the group loses its write bit.
  EXPECT_EQ(0644u, status.st_mode & 0777);
  // With a umask of 0 the requested mode shows whole. Another UID is exported because a mode takes
  // effect only when a file is created.
  old = umask(0);
  run({"e", "MemoDB.pdb", "1a2b"});
  umask(old);
  ASSERT_EQ(0, stat((dir_.path() + "/1a2b.txt").c_str(), &status));
  EXPECT_EQ(0664u, status.st_mode & 0777);
}

TEST_F(EndToEnd, WriteFailuresAreReported) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  // The export follows the link: the open succeeds, and the failure comes only with the writing,
  // as on a full disk.
  std::filesystem::create_symlink("/dev/full", dir_.path() + "/13a7.txt");
  EXPECT_EQ((Outcome{2, "", "morvex: MemoDB.pdb: can't write the file.\n"}),
            run({"e", "MemoDB.pdb", "13a7"}));
  EXPECT_EQ(
      (Outcome{2, "", "morvex: MemoDB.pdb: can't write to standard output.\n"}),
      runMorvex({"p", "MemoDB.pdb", "13a7"}, dir_.path(),
                {.outputPath = "/dev/full"}));
  EXPECT_EQ(
      (Outcome{2, "", "morvex: MemoDB.pdb: can't write to standard output.\n"}),
      runMorvex({"v", "MemoDB.pdb"}, dir_.path(), {.outputPath = "/dev/full"}));
}

TEST(EndToEndExamples, WorkedExamplesThroughTheBinary) {
  const std::vector<std::string> labels = {"Unfiled", "Business", "Personal"};
  TempDir dir;
  dir.write("MemoDB.pdb",
            buildPdb({"MemoDB", labels,
                      {{0x41, 0x13a7, memoData("Shopping list\nmilk, eggs")}}}));
  // 0x82 is a set high bit, shown as [x], over priority 2. The date 0xFFFF means none and lists as
  // blanks, while 0 is a date and lists as 1904/ 0/0.
  dir.write("ToDoDB.pdb",
            buildPdb({"ToDoDB", labels,
                      {{0x00, 0x13a8,
                        toDoData(dueDate(2004, 3, 7), 0x02, "Call the office",
                                 "Room 12")},
                       {0x00, 0x13a9, toDoData(0xFFFF, 0x01, "Pay rent", "")},
                       {0x00, 0x13ab,
                        toDoData(0, 0x82, "Buy milk", "2 litres, low fat")}}}));
  // The 0x01 in each name separates it from its reading. The listing shows what precedes it; the
  // printed card shows both parts, with |reading| between them.
  const std::string yamada = "\x8e\x52\x93\x63\x01\x82\xe2\x82\xdc\x82\xbe";
  const std::string taro = "\x91\xbe\x98\x59\x01\x82\xbd\x82\xeb\x82\xa4";
  // The mask 0x4001b has bits 0, 1, 3, 4 and 18 set, one for each of the five texts that follow.
  // The attribute 0x92 gives the marks D and S and, in its low four bits, category 2, Personal.
  dir.write("AddressDB.pdb",
            buildPdb({"AddressDB", labels,
                      {{0x92, 0x13aa,
                        addressData(0x71, 0x4001b,
                                    {yamada, taro, "03-111-222", "090-333-444",
                                     "Call-after-5pm"})}}}));
  const std::string reading = "\n (\x93\xc7\x82\xdd)  ";
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"v", "MemoDB.pdb"}, "-X-- 0013a7 (Business) Shopping list\n"},
      {{"v", "ToDoDB.pdb"},
       "---- 0013a8 ( Unfiled) 2004/ 3/7 [ ] 2 Call the office [Note]\n"
       "---- 0013a9 ( Unfiled)            [ ] 1 Pay rent\n"
       "---- 0013ab ( Unfiled) 1904/ 0/0 [x] 2 Buy milk [Note]\n"},
      {{"v", "AddressDB.pdb"},
       "D--S 0013aa (Personal) \x8e\x52\x93\x63 \x91\xbe\x98\x59\n"},
      {{"p", "MemoDB.pdb", "13a7"}, "Shopping list\nmilk, eggs"},
      {{"p", "ToDoDB.pdb", "13ab"}, "[Buy milk]2 litres, low fat"},
      {{"p", "AddressDB.pdb", "13aa"},
       "       \x90\xa9\x8e\x52\x93\x63" + reading + "\x82\xe2\x82\xdc\x82\xbe\n"
       "       \x96\xbc\x91\xbe\x98\x59" + reading + "\x82\xbd\x82\xeb\x82\xa4\n"
       "     \x8e\xa9\x91\xee" "03-111-222\n"
       "     \x8c\x67\x91\xd1" "090-333-444\n"
       "        \n"
       "Call-after-5pm\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ((Outcome{0, c.out, ""}), runMorvex(c.args, dir.path()));
  }
  EXPECT_EQ((Outcome{2, "", "morvex: AddressDB.pdb: 001a2bno such UID.\n"}),
            runMorvex({"p", "AddressDB.pdb", "1a2b"}, dir.path()));
}

TEST(EndToEndLongText, ALongTextGoesOutWholeToAPipeAndToAFile) {
  // Three whole buffers and five bytes, so that both full buffers and a short rest have to go out.
  const std::string text = unrepeatingText(3 * OutputFile::BufferSize + 5);
  // The head puts 15 bytes before the text, so in the listing the text does not start on a buffer
  // boundary.
  const std::string line = "---- 000001 () " + text + "\n";
  TempDir dir;
  dir.write("MemoDB.pdb", buildPdb({"MemoDB", {}, {{0, 1, memoData(text)}}}));
  // A pipe takes the long spans as they are; a regular file takes whole
  // buffers at aligned offsets.
  const struct {
    std::vector<std::string> args;
    Capture capture;
    // Refers to |text| or |line|, which outlive the table, instead of copying the long strings.
    const std::string& out;
  } cases[] = {
      {{"p", "MemoDB.pdb", "1"}, Capture::Pipe, text},
      {{"p", "MemoDB.pdb", "1"}, Capture::Files, text},
      {{"v", "MemoDB.pdb"}, Capture::Pipe, line},
      {{"v", "MemoDB.pdb"}, Capture::Files, line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] +
                 (c.capture == Capture::Pipe ? " to a pipe" : " to a file"));
    Outcome outcome = runMorvex(c.args, dir.path(), {.capture = c.capture});
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("", outcome.err);
    EXPECT_TRUE(sameBytes(c.out, outcome.out));
  }
  EXPECT_EQ((Outcome{0, "", ""}),
            runMorvex({"e", "MemoDB.pdb", "1"}, dir.path()));
  EXPECT_TRUE(sameBytes(text, readFile(dir.path() + "/1.txt")));
}
