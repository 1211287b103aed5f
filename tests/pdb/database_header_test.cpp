// Kind detection and the category labels.
#include "pdb/database_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error_message.h"
#include "pdb/record_index.h"
#include "tests/support/command_runs.h"
#include "tests/support/pdb_builder.h"

using namespace pdb_layout;
using namespace std::string_literals;

// Exercises three routes to a database's kind: from a name alone, from an open file, and from
// bytes already in memory. Names must match whole but in any case, so a prefix, a trailing blank
// or one altered letter gives Unsupported rather than an error. The label tests build a database
// in memory, edit or cut its bytes, and read the category labels back; there, unlike in detection,
// a file that ends too soon raises.
TEST(DatabaseHeader, KindsAreNamedWholeAndWithoutCase) {
  const struct {
    const char* name;
    DatabaseKind kind;
  } cases[] = {
      {"MemoDB", DatabaseKind::Memo},
      {"memodb", DatabaseKind::Memo},
      {"MEMODB", DatabaseKind::Memo},
      {"todoDB", DatabaseKind::ToDo},
      {"AddressDB", DatabaseKind::Address},
      {"addressdb", DatabaseKind::Address},
      {"MemoDB2", DatabaseKind::Unsupported},
      {"Memo", DatabaseKind::Unsupported},
      {"ToDoDB ", DatabaseKind::Unsupported},
      {"", DatabaseKind::Unsupported},
      {"M\xc5moDB", DatabaseKind::Unsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kind, kindOfName(c.name));
  }
}

TEST(DatabaseHeader, DetectionReadsAtMostSixteenBytesAndRaisesNothing) {
  EXPECT_EQ(DatabaseKind::Address, detectKind(*openBytes("AddressDB\0junk"s)));
  EXPECT_EQ(DatabaseKind::Unsupported, detectKind(*openBytes("")));
  // Without the s suffix the string is six bytes long and its NUL is not part of the file. The
  // name is therefore cut off, and even a known one does not count.
  EXPECT_EQ(DatabaseKind::Unsupported, detectKind(*openBytes("MemoDB")));
  // Sixteen bytes without a NUL are no name the tool knows.
  EXPECT_EQ(DatabaseKind::Unsupported,
            detectKind(*openBytes("MemoDBMemoDBMemoD\0"s)));
  auto file = openBytes("ToDoDB\0x"s);
  // Detection consumes the name with its NUL and nothing beyond, seven bytes here, so the next
  // read gives the byte after them.
  EXPECT_EQ(DatabaseKind::ToDo, detectKind(*file));
  EXPECT_EQ('x', file->getByte());
}

TEST(DatabaseHeader, AHeadNamesTheKindThatDetectionFinds) {
  const struct {
    std::string bytes;
    DatabaseKind kind;
  } cases[] = {
      {"MemoDB\0"s, DatabaseKind::Memo},
      {"addressdb\0junk"s, DatabaseKind::Address},
      {"ToDoDB\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s, DatabaseKind::ToDo},
      {"ToDoDB", DatabaseKind::Unsupported},  // Cut off before its NUL.
      {"", DatabaseKind::Unsupported},
      {"MemoDB2\0"s, DatabaseKind::Unsupported},
      {"MemoDBMemoDBMemo\0"s, DatabaseKind::Unsupported},
      {"y\ny\ny\ny\ny\ny\ny\ny\ny\ny\n", DatabaseKind::Unsupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    // The size goes along with the pointer because the bytes hold NULs of their own. Both routes
    // must agree on the same bytes, or one database would change its kind with the way it is read.
    EXPECT_EQ(c.kind, kindOfHead({bytes, c.bytes.size()}));
    EXPECT_EQ(c.kind, detectKind(*openBytes(c.bytes)));
  }
}

TEST(DatabaseHeader, LabelsLieFourBytesAfterTheIndex) {
  PdbDatabase database{"MemoDB", {"Unfiled", "", "Sixteen-bytes-xx", "b"}, {}};
  database.records = {{0, 1, "x\0"s}};
  std::string bytes = buildPdb(database);
  // The application-info offset is not used.
  setLong(bytes, AppInfoOffsetField, 0x7f);
  auto file = openBytes(bytes);
  CategoryLabels labels = readCategoryLabels(*file, 1);
  EXPECT_EQ("Unfiled", labels.label(0));
  EXPECT_EQ("", labels.label(1));
  EXPECT_EQ("Sixteen-bytes-xx", labels.label(2));  // No NUL: 16 bytes only.
  EXPECT_EQ("b", labels.label(3));
  // The database was given four labels; a slot that was never filled reads as empty.
  EXPECT_EQ("", labels.label(15));
}

TEST(DatabaseHeader, LabelsCutShortRaise) {
  std::string bytes = buildPdb({"MemoDB", {"Unfiled"}, {}});
  // Each cut lies in a part of the block: the gap, the renamed-categories
  // word, the labels.
  const std::size_t labelsEnd = entryOffset(0) + LabelBlockSize;
  // Were the built file shorter than this, substr would return fewer bytes than asked for, and the
  // cuts below would not fall where they are meant to.
  ASSERT_GE(bytes.size(), labelsEnd);
  for (std::size_t length :
       {entryOffset(0), entryOffset(0) + GapSize,
        entryOffset(0) + LabelsAfterIndex, labelsEnd - 1}) {
    SCOPED_TRACE(length);
    auto file = openBytes(bytes.substr(0, length));
    EXPECT_THROW(readCategoryLabels(*file, 0), UnexpectedEOF);
  }
  // The shortest file that holds the whole block is enough: nothing after the labels is needed.
  auto whole = openBytes(bytes.substr(0, labelsEnd));
  EXPECT_EQ("Unfiled", readCategoryLabels(*whole, 0).label(0));
}
