// Kind detection, the record index and the category labels.
#include "pdb/database_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/error_message.h"
#include "tests/pdb_builder.h"
#include "tests/test_support.h"

using namespace std::string_literals;

TEST(DatabaseHeader, KindsAreNamedWholeAndWithoutCase) {
  const struct {
    const char* name;
    DatabaseKind kind;
  } cases[] = {
      {"MemoDB", DatabaseKind::Memo},       {"memodb", DatabaseKind::Memo},
      {"MEMODB", DatabaseKind::Memo},       {"todoDB", DatabaseKind::ToDo},
      {"AddressDB", DatabaseKind::Address}, {"addressdb", DatabaseKind::Address},
      {"MemoDB2", DatabaseKind::Unsupported}, {"Memo", DatabaseKind::Unsupported},
      {"ToDoDB ", DatabaseKind::Unsupported}, {"", DatabaseKind::Unsupported},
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
  EXPECT_EQ(DatabaseKind::Unsupported, detectKind(*openBytes("MemoDB")));
  // Sixteen bytes without a NUL are no name the tool knows.
  EXPECT_EQ(DatabaseKind::Unsupported,
            detectKind(*openBytes("MemoDBMemoDBMemoD\0"s)));
  auto file = openBytes("ToDoDB\0x"s);
  EXPECT_EQ(DatabaseKind::ToDo, detectKind(*file));
  EXPECT_EQ('x', file->getByte());
}

TEST(DatabaseHeader, TheIndexHoldsEveryEntryInFileOrder) {
  PdbDatabase database{"MemoDB", {}, {}};
  database.records = {{0x85, 0x12abcd, "a\0"s, 4000},
                      {0x00, 0, "b\0"s},
                      {0xff, 0xffffff, "c\0"s}};
  auto file = openBytes(buildPdb(database));
  RecordIndex index = readRecordIndex(*file);
  ASSERT_EQ(3u, index.size());
  EXPECT_EQ(4000u, index[0].offset());
  EXPECT_EQ(0x85, index[0].attributes());
  EXPECT_EQ(0x12abcdu, index[0].uniqueID());
  EXPECT_EQ(firstRecordOffset(database) + 2, index[1].offset());
  EXPECT_EQ(0xff, index[2].attributes());
  EXPECT_EQ(0xffffffu, index[2].uniqueID());
}

TEST(DatabaseHeader, AnIndexCutShortRaises) {
  std::string header = buildPdb({"MemoDB", {}, {}});
  setByte(header, 76, 0xff);
  setByte(header, 77, 0xff);
  for (std::size_t length : {std::size_t{0}, std::size_t{77}, std::size_t{78},
                             std::size_t{78 + 3 * 8}}) {
    SCOPED_TRACE(length);
    std::string bytes = header.substr(0, 78) + std::string(3 * 8, '\x01');
    EXPECT_THROW(readRecordIndex(*openBytes(bytes.substr(0, length))),
                 UnexpectedEOF);
  }
  std::string empty = header.substr(0, 76) + "\0\0"s;
  EXPECT_EQ(0u, readRecordIndex(*openBytes(empty)).size());
}

TEST(DatabaseHeader, LabelsLieFourBytesAfterTheIndex) {
  PdbDatabase database{"MemoDB", {"Unfiled", "", "Sixteen-bytes-xx", "b"}, {}};
  database.records = {{0, 1, "x\0"s}};
  std::string bytes = buildPdb(database);
  setByte(bytes, 52, 0x7f);  // The application-info offset is not used.
  auto file = openBytes(bytes);
  readRecordIndex(*file);
  CategoryLabels labels = readCategoryLabels(*file);
  EXPECT_EQ("Unfiled", labels.label(0));
  EXPECT_EQ("", labels.label(1));
  EXPECT_EQ("Sixteen-bytes-xx", labels.label(2));  // No NUL: 16 bytes only.
  EXPECT_EQ("b", labels.label(3));
  EXPECT_EQ("", labels.label(15));
}

TEST(DatabaseHeader, LabelsCutShortRaise) {
  std::string bytes = buildPdb({"MemoDB", {"Unfiled"}, {}});
  ASSERT_GE(bytes.size(), 338u);
  for (std::size_t length : {78u, 80u, 82u, 337u}) {
    SCOPED_TRACE(length);
    auto file = openBytes(bytes.substr(0, length));
    readRecordIndex(*file);
    EXPECT_THROW(readCategoryLabels(*file), UnexpectedEOF);
  }
  auto whole = openBytes(bytes.substr(0, 338));
  readRecordIndex(*whole);
  EXPECT_EQ("Unfiled", readCategoryLabels(*whole).label(0));
}

TEST(DatabaseHeader, AFullIndexIsReadWholeAndLookedUpInFileOrder) {
  PdbDatabase database{"MemoDB", {}, {}};
  for (std::uint32_t i = 0; i < 0xFFFF; ++i) {
    // Every ID twice but the last: the first entry with an ID wins.
    database.records.push_back({static_cast<std::uint8_t>(i), i / 2, ""});
  }
  auto file = openBytes(buildPdb(database));
  RecordIndex index = readRecordIndex(*file);
  ASSERT_EQ(0xFFFFu, index.size());
  EXPECT_EQ(0u, index.find(0));
  EXPECT_EQ(2u, index.find(1));
  EXPECT_EQ(0xFFFEu, index.find(0x7FFF));
  EXPECT_EQ(index.size(), index.find(0x8000));
  EXPECT_EQ(index.size(), index.find(0x1000000));  // Beyond 24 bits.
  EXPECT_EQ(0xFEu, index[0xFFFE].attributes());
  EXPECT_EQ(0x7FFFu, index[0xFFFE].uniqueID());
}

namespace {

// The index of a memo database whose entries have |offsets|.
RecordIndex indexWithOffsets(const std::vector<std::uint32_t>& offsets) {
  PdbDatabase database{"MemoDB", {}, {}};
  for (std::uint32_t offset : offsets) {
    database.records.push_back({0, 1, "", offset});
  }
  auto file = openBytes(buildPdb(database));
  return readRecordIndex(*file);
}

}  // namespace

TEST(DatabaseHeader, ARecordHasNoDataAtTheEndOrWhereTheNextOneStarts) {
  RecordIndex index = indexWithOffsets({100, 100, 120, 200});
  EXPECT_TRUE(hasNoData(index, 0, 200));
  EXPECT_FALSE(hasNoData(index, 1, 200));
  EXPECT_FALSE(hasNoData(index, 2, 200));
  EXPECT_TRUE(hasNoData(index, 3, 200));
  EXPECT_FALSE(hasNoData(index, 3, 201));
}
