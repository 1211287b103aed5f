// The record index, read whole or searched through the reader.
#include "pdb/record_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(RecordIndex, ALookupReadsTheNextEntryAcrossEveryPageOfTheIndex) {
  // The reader reads from page boundaries, so an entry may lie across any
  // of them. At each, the entry that ends before it (|across| 0) or the one
  // across it (1) shares its offset with the next: that must be read whole,
  // wherever it lies, for the found one to have no data.
  constexpr std::size_t Count = 0xFFFF;
  constexpr std::size_t Page = 4096;
  for (std::size_t across : {0, 1}) {
    SCOPED_TRACE(across ? "the entry across a page's end"
                        : "the entry before it");
    PdbDatabase database{"MemoDB", {}, {}};
    for (std::uint32_t i = 0; i < Count; ++i) {
      database.records.push_back({0, i, "", 1'000'000 + i * 2});
    }
    std::vector<std::size_t> lasts;
    for (std::size_t page = Page; page < entryOffset(Count - 1); page += Page) {
      std::size_t last = (page - IndexOffset) / EntrySize - 1 + across;
      database.records[last + 1].offset = database.records[last].offset;
      lasts.push_back(last);
    }
    std::string bytes = buildPdb(database);
    bytes.resize(2'000'000 + Count * 2, 'x');
    for (std::size_t last : lasts) {
      SCOPED_TRACE(last);
      FoundRecord record =
          findRecord(*openBytes(bytes), static_cast<std::uint32_t>(last));
      EXPECT_TRUE(record.found);
      EXPECT_FALSE(record.hasData);
      EXPECT_EQ(database.records[last].offset, record.offset);
      EXPECT_TRUE(
          findRecord(*openBytes(bytes), static_cast<std::uint32_t>(last + 1))
              .hasData);
    }
  }
}

TEST(RecordIndex, AFoundRecordHasNoDataAtTheEndOrWhereTheNextOneStarts) {
  const struct {
    std::vector<std::uint32_t> offsets;  // Entry i has the unique ID i.
    std::size_t fileSize;
    std::vector<bool> hasData;
  } cases[] = {
      {{100, 100, 120, 200}, 200, {false, true, true, false}},
      {{100, 100, 120, 200}, 201, {false, true, true, true}},
      // The second to last shares the last one's offset.
      {{100, 150, 150}, 200, {true, false, true}},
  };
  for (const auto& c : cases) {
    PdbDatabase database{"MemoDB", {}, {}};
    for (std::uint32_t offset : c.offsets) {
      database.records.push_back(
          {0, static_cast<std::uint32_t>(database.records.size()), "", offset});
    }
    std::string bytes = buildPdb(database);
    bytes.resize(c.fileSize, 'x');
    for (std::uint32_t id = 0; id < c.offsets.size(); ++id) {
      SCOPED_TRACE(std::to_string(c.offsets.size()) + " entries in " +
                   std::to_string(c.fileSize) + " bytes, entry " +
                   std::to_string(id));
      EXPECT_EQ(c.hasData[id], findRecord(*openBytes(bytes), id).hasData);
    }
  }
}
