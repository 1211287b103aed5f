// Databases past 2 and 4 GiB, sparse files with their records around the
// edges, read by the binary. A 32-bit build without 64-bit file offsets
// refuses every one of them, or loses what lies past 2 GiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/file_io.h"
#include "tests/support/pdb_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

// The build gives every file of the program and the tests a 64-bit off_t,
// which a 32-bit system has only when asked.
static_assert(sizeof(off_t) >= 8, "off_t holds no offset past 2 GiB");

// A record's data where the file holds it.
struct Placed {
  std::uint32_t uniqueID;
  std::uint64_t offset;
  std::string data;
};

bool writeAt(int fd, const std::string& bytes, std::uint64_t offset) {
  return ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
         static_cast<ssize_t>(bytes.size());
}

// Writes the database |name| of |size| bytes with its records' data at
// their offsets and holes everywhere else; the errno of the first failure,
// or 0.
int writeSparse(const std::string& path, const std::string& name,
                const std::vector<Placed>& records, std::uint64_t size) {
  PdbDatabase database = {name, {}, {}};
  for (const Placed& r : records) {
    database.records.push_back(
        {0, r.uniqueID, "", static_cast<std::uint32_t>(r.offset)});
  }
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool written = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                 writeAt(fd, buildPdb(database), 0);
  for (const Placed& r : records) {
    written = written && writeAt(fd, r.data, r.offset);
  }
  const int error = written ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace

TEST(LargeFiles, DatabasesPastTwoAndFourGiBReadAsAnyOther) {
  const std::string toDoHead = "---- 000001 ()            [ ] 2 ";
  const struct {
    const char* what;
    const char* name;
    std::vector<Placed> records;
    std::uint64_t size;
    std::string listing;
    std::string text;  // Of the record with the unique ID 1.
  } cases[] = {
      {"memos across 2 GiB and past it",
       "MemoDB",
       {{1, 2 * GiB - 4, memoData("across two GiB")},
        {2, 2 * GiB + 0x100, memoData("past two GiB")}},
       2 * GiB + 0x1000,
       "---- 000001 () across two GiB\n---- 000002 () past two GiB\n",
       "across two GiB"},
      {"a memo across 4 GiB, where the sum of its offset and length wraps",
       "MemoDB",
       {{1, 4 * GiB - 8, memoData("across four GiB\nand on")}},
       4 * GiB + 0x1000,
       "---- 000001 () across four GiB\n",
       "across four GiB\nand on"},
      {"a to-do whose numbers and texts cross 4 GiB",
       "ToDoDB",
       {{1, 4 * GiB - 3,
         toDoData(record_layout::NoDueDate, 2, "call back", "after six")}},
       4 * GiB + 0x1000,
       toDoHead + "call back [Note]\n",
       "[call back]after six"},
      {"memos at the start of a file past 4 GiB, whose size is all they show",
       "MemoDB",
       {{1, 0x200, memoData("first")}, {2, 0x300, memoData("last")}},
       4 * GiB + 0x100,
       "---- 000001 () first\n---- 000002 () last\n",
       "first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.path() + "/" + c.name + ".pdb";
    if (int error = writeSparse(path, c.name, c.records, c.size)) {
      GTEST_SKIP() << "the temporary folder takes no sparse file of " << c.size
                   << " bytes: " << std::strerror(error);
    }
    EXPECT_EQ((Outcome{0, c.listing, ""}), runMorvex({"v", path}, dir.path()));
    EXPECT_EQ((Outcome{0, c.text, ""}),
              runMorvex({"p", path, "1"}, dir.path()));
    EXPECT_EQ((Outcome{0, "", ""}), runMorvex({"e", path, "1"}, dir.path()));
    EXPECT_TRUE(sameBytes(c.text, loadFile(dir.path() + "/1.txt")));
  }
}
