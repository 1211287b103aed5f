// Records placed across every byte of the reader's block boundaries list
// and print exactly as they do alone in a small file, where no boundary
// comes near them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/input_file.h"
#include "tests/pdb_builder.h"
#include "tests/test_support.h"

using namespace std::string_literals;

namespace {

constexpr std::size_t Block = InputFile::BufferSize;

const std::vector<std::string> Labels = {"Unfiled", "Business", "\x8e\x64"};

struct Kind {
  const char* name;
  std::string record;
};

// A database of |kind| with |record| placed so that the boundary after
// each filler falls on every byte of it, from before its first to after
// its last, and the unique IDs of those placed copies.
struct Placed {
  std::string bytes;
  std::vector<std::uint32_t> uniqueIDs;
};

Placed placeAcrossBoundaries(const Kind& kind) {
  const std::size_t shifts = kind.record.size() + 4;
  PdbDatabase database{kind.name, Labels, {}};
  // Fillers and placed records alternate; the offsets depend only on how
  // many there are.
  database.records.resize(2 * shifts);
  std::size_t offset = firstRecordOffset(database);
  Placed placed;
  for (std::size_t shift = 0; shift < shifts; ++shift) {
    // The record begins |shift| - 2 bytes before a boundary.
    std::size_t boundary = (offset / Block + 1) * Block;
    if (boundary - offset < shift + 16) {
      boundary += Block;
    }
    std::size_t start = boundary + 2 - shift;
    std::string filler(start - offset - 1, 'f');
    filler += '\0';
    auto id = static_cast<std::uint32_t>(0x100 + shift);
    database.records[2 * shift] = {0x40, static_cast<std::uint32_t>(shift),
                                   filler};
    database.records[2 * shift + 1] = {static_cast<std::uint8_t>(shift & 0xF3),
                                       id, kind.record};
    placed.uniqueIDs.push_back(id);
    offset = start + kind.record.size();
  }
  placed.bytes = buildPdb(database);
  return placed;
}

const Kind Kinds[] = {
    {"MemoDB", memoData("A first line \x82\xa0 of a memo\nthe second")},
    {"ToDoDB", toDoData(dueDate(2004, 11, 7), 0x83,
                        "Call the office\nabout the rent", "Room 12")},
    {"ToDoDB", toDoData(0xFFFF, 5, "short", "")},
    {"AddressDB",
     addressData(0x4321, 1u << 0 | 1u << 1 | 1u << 4 | 1u << 18,
                 {"\x8e\x52\x93\x63\x01\x82\xe2\x82\xdc", "Taro\x01" "taro",
                  "03-1234-5678", "a note\nof two lines"})},
};

}  // namespace

TEST(RecordsAcrossBlocks, ListAsTheyDoAlone) {
  for (const Kind& kind : Kinds) {
    SCOPED_TRACE(kind.name);
    Placed placed = placeAcrossBoundaries(kind);
    // The listing of each record alone, in file order.
    std::vector<PdbEntry> entries = readIndex(placed.bytes);
    std::string expected;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::size_t end = i + 1 < entries.size() ? entries[i + 1].offset
                                               : placed.bytes.size();
      PdbRecord alone{entries[i].attributes, entries[i].uniqueID,
                      placed.bytes.substr(entries[i].offset,
                                          end - entries[i].offset)};
      expected += listBytes(buildPdb({kind.name, Labels, {alone}})).out;
    }
    CommandResult listed = listBytes(placed.bytes);
    EXPECT_EQ("", listed.error);
    EXPECT_TRUE(expected == listed.out);
  }
}

TEST(RecordsAcrossBlocks, PrintAsTheyDoAlone) {
  for (const Kind& kind : Kinds) {
    SCOPED_TRACE(kind.name);
    CommandResult alone =
        printBytes(buildPdb({kind.name, Labels, {{0, 7, kind.record}}}), 7);
    ASSERT_EQ("", alone.error);
    Placed placed = placeAcrossBoundaries(kind);
    for (std::uint32_t id : placed.uniqueIDs) {
      SCOPED_TRACE(id);
      EXPECT_EQ(alone, printBytes(placed.bytes, id));
    }
  }
}
