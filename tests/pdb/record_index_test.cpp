// The record index, read whole or searched in chunks.
#include "pdb/record_index.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error_message.h"
#include "tests/support/command_runs.h"
#include "tests/support/pdb_builder.h"

using namespace pdb_layout;
using namespace std::string_literals;

TEST(RecordIndex, TheIndexHoldsEveryEntryInFileOrder) {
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

TEST(RecordIndex, AnIndexCutShortRaises) {
  std::string header = buildPdb({"MemoDB", {}, {}});
  setWord(header, RecordCountOffset, 0xFFFF);
  for (std::size_t length :
       {std::size_t{0}, HeaderSize - 1, HeaderSize, entryOffset(3)}) {
    SCOPED_TRACE(length);
    std::string bytes =
        header.substr(0, HeaderSize) + std::string(3 * EntrySize, '\x01');
    EXPECT_THROW(readRecordIndex(*openBytes(bytes.substr(0, length))),
                 UnexpectedEOF);
  }
  std::string empty = header.substr(0, RecordCountOffset) + "\0\0"s;
  EXPECT_EQ(0u, readRecordIndex(*openBytes(empty)).size());
}

TEST(RecordIndex, AFullIndexIsReadWholeAndLookedUpInFileOrder) {
  PdbDatabase database{"MemoDB", {}, {}};
  for (std::uint32_t i = 0; i < 0xFFFF; ++i) {
    // Every ID twice but the last, each pair at one offset: the first entry
    // with an ID wins, and has no data when the next one shares its offset.
    database.records.push_back(
        {static_cast<std::uint8_t>(i), i / 2, "", 1000 + i / 2 * 2});
  }
  // Entries whose next one shares their offset across each power-of-two
  // boundary, where the index may be read in two parts.
  const std::size_t lasts[] = {0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};
  for (std::size_t last : lasts) {
    auto offset = static_cast<std::uint32_t>(50000 + last);
    database.records[last].uniqueID =
        static_cast<std::uint32_t>(0xA00000 + last);
    database.records[last].offset = offset;
    database.records[last + 1].offset = offset;
  }
  // The entry that ends the third chunk of a search, the next one at
  // another offset.
  database.records[0x2FFF].uniqueID = 0xB02FFF;
  std::string bytes = buildPdb(database);
  RecordIndex index = readRecordIndex(*openBytes(bytes));
  ASSERT_EQ(0xFFFFu, index.size());
  EXPECT_EQ(0xFEu, index[0xFFFE].attributes());
  EXPECT_EQ(0x7FFFu, index[0xFFFE].uniqueID());
  EXPECT_EQ(1000u + 0xFFFE, index[0xFFFE].offset());
  EXPECT_EQ(1000u + 0xFFFC, index[0xFFFD].offset());

  bytes.resize(bytes.size() + 0x20000, 'x');  // Every offset inside the file.
  const struct {
    std::uint32_t uniqueID;
    FoundRecord record;
  } cases[] = {
      {0, {true, false, 1000}},
      {0x7F, {true, false, 1000 + 0x0FE}},
      {0x7FFF, {true, true, 1000 + 0xFFFE}},  // The last entry.
      {0xB02FFF, {true, true, 1000 + 0x2FFE}},
      {0x8000, {false, false, 0}},
      {0x1000000, {false, false, 0}},  // Beyond 24 bits.
  };
  auto expectFound = [&](std::uint32_t uniqueID, FoundRecord expected) {
    SCOPED_TRACE(uniqueID);
    FoundRecord record = findRecord(*openBytes(bytes), uniqueID);
    EXPECT_EQ(expected.found, record.found);
    EXPECT_EQ(expected.hasData, record.hasData);
    EXPECT_EQ(expected.offset, record.offset);
  };
  for (const auto& c : cases) {
    expectFound(c.uniqueID, c.record);
  }
  for (std::size_t last : lasts) {
    expectFound(static_cast<std::uint32_t>(0xA00000 + last),
                {true, false, static_cast<std::uint32_t>(50000 + last)});
  }
  EXPECT_THROW(findRecord(*openBytes(bytes.substr(0, entryOffset(0xFFFE))), 0),
               UnexpectedEOF);
}

TEST(RecordIndex, AFoundRecordHasNoDataAtTheEndOrWhereTheNextOneStarts) {
  PdbDatabase database{"MemoDB", {}, {}};
  for (std::uint32_t offset : {100, 100, 120, 200}) {
    database.records.push_back(
        {0, static_cast<std::uint32_t>(database.records.size()), "", offset});
  }
  std::string bytes = buildPdb(database);
  bytes.resize(200);
  const bool hasData[] = {false, true, true, false};
  for (std::uint32_t id = 0; id < 4; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(hasData[id], findRecord(*openBytes(bytes), id).hasData);
  }
  bytes += 'x';
  EXPECT_TRUE(findRecord(*openBytes(bytes), 3).hasData);
}
