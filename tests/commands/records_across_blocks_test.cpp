// Records placed across every byte of the reader's block boundaries list
// and print exactly as they do alone in a small file, where no boundary
// comes near them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/command_runs.h"
#include "tests/support/pdb_builder.h"
#include "tests/support/record_reading.h"

using namespace std::string_literals;

namespace {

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
    std::size_t boundary = (offset / ReaderBlock + 1) * ReaderBlock;
    if (boundary - offset < shift + 16) {
      boundary += ReaderBlock;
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
    {"AddressDB", addressData(0x4321, 1u << 0 | 1u << 1 | 1u << 4 | 1u << 18,
                              {"\x8e\x52\x93\x63\x01\x82\xe2\x82\xdc",
                               "Taro\x01"
                               "taro",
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
      PdbRecord alone = recordAlone(placed.bytes, entries, i);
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

namespace {

std::string toDoHead(std::uint16_t dueDate, std::uint8_t priority) {
  return word(dueDate) + static_cast<char>(priority);
}

// Phone kinds 0, the flags, and a company offset of 0.
std::string addressHead(std::uint32_t fieldFlags) {
  return longWord(0) + longWord(fieldFlags) + '\0';
}

// Records of every shape the summaries tell apart, each ending at its last
// byte: texts cut there with or without a terminator, a terminator as the
// last byte, records too short for their numbers.
const Kind Shapes[] = {
    {"MemoDB", "x"},
    {"MemoDB", "a line\n"},
    {"MemoDB", "a first line of more than two words\nsecond"},
    {"MemoDB", "no terminator in all of this memo's bytes, none"},
    {"MemoDB", "\0"s},
    {"MemoDB", "exactly15bytes\0"s},
    {"ToDoDB", "\x81"},
    {"ToDoDB", "\x81\x02"},
    {"ToDoDB", "\xff\xff\x85"},
    {"ToDoDB", toDoHead(dueDate(2011, 3, 9), 3) + "cut description"},
    {"ToDoDB", toDoHead(dueDate(2011, 3, 9), 3) + "ends in a newline\n"},
    {"ToDoDB", toDoHead(0xFFFF, 1) + "one\nline after it, cut"},
    {"ToDoDB", toDoHead(0xFFFF, 1) + "note at the end\0"s},
    {"ToDoDB", toDoHead(0xFFFF, 0x81) + "empty note\0\0"s},
    {"ToDoDB", toDoHead(0xFFFF, 2) + "a\nb\0note cut"s},
    {"ToDoDB", toDoData(dueDate(1999, 12, 31), 0x7F, "two\nlines", "n")},
    {"AddressDB", "\0\0\0\x01"s},
    {"AddressDB", "\0\0\0\0\0\0\0\x01"s},
    {"AddressDB", "\0\0\0\0\0\0\0\x03\0"s},
    {"AddressDB", addressData(0, 0, {})},
    {"AddressDB", addressHead(1) + "one field, cut"},
    {"AddressDB", addressHead(1) + "one field\0not two"s},
    {"AddressDB", addressHead(3) + "first cut"},
    {"AddressDB", addressHead(3) + "first\0"s},
    {"AddressDB", addressHead(3) + "first\x01"},
    {"AddressDB", addressHead(3) + "first\x01reading cut"},
    {"AddressDB", addressHead(6) + "\x01r\0second\x01"s},
    {"AddressDB",
     addressData(0x21, 1u << 0 | 1u << 2 | 1u << 5,
                 {"\x8e\x52\x93\x63\x01\x82\xe2\x82\xdc\x82\xdc\x82\xc6",
                  "a written form longer than a word\x01reading", "03"})},
};

// What follows a placed record: a letter and the three terminators, so
// that a scan that ran past the record's end would find a different end,
// then letters up to a NUL.
std::string fillerText(std::size_t size) {
  std::string bytes(size, 'g');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(0x41 + i * 7 % 26);
  }
  bytes.replace(1, 3, "\n\x01\0"s);
  bytes[40] = '\0';
  return bytes;
}

// A database of |shape| placed so that it ends at each of |ends|, the
// offsets relative to a block boundary, each of them one block further;
// fillers lie between.
std::string placeAtEnds(const Kind& shape,
                        const std::vector<std::ptrdiff_t>& ends) {
  PdbDatabase database{shape.name, Labels, {}};
  database.records.resize(2 * ends.size() + 1);
  std::size_t offset = firstRecordOffset(database);
  for (std::size_t k = 0; k < ends.size(); ++k) {
    std::size_t boundary = (offset / ReaderBlock + 2) * ReaderBlock;
    std::size_t start = boundary + ends[k] - shape.record.size();
    database.records[2 * k] = {0x40, static_cast<std::uint32_t>(2 * k),
                               fillerText(start - offset)};
    database.records[2 * k + 1] = {static_cast<std::uint8_t>(k & 0x13),
                                   static_cast<std::uint32_t>(0x200 + k),
                                   shape.record};
    offset = start + shape.record.size();
  }
  database.records.back() = {0, 0xFFFFFF, fillerText(64)};
  return buildPdb(database);
}

}  // namespace

// Each record lists the same whether its bytes lie whole in the reader's
// window, which the summaries read from memory, or run past the block's
// end, which they read through the stream: each line is that of the record
// followed by the bytes that follow it in the file, a record too short for
// its numbers taking them from there. The window is the whole block, so the
// record ends just before, at and just after the block's end, and starts
// just before, at and just after it.
TEST(RecordsAcrossBlocks, EveryShapeListsTheSameOnBothSidesOfTheWindowsEnd) {
  for (const Kind& shape : Shapes) {
    SCOPED_TRACE(testing::Message() << shape.name << " record of "
                                    << shape.record.size() << " bytes");
    const auto size = static_cast<std::ptrdiff_t>(shape.record.size());
    std::string placed =
        placeAtEnds(shape, {-1, 0, 1, size - 1, size, size + 1});
    std::vector<PdbEntry> entries = readIndex(placed);
    std::string expected;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The lines of the record and the two after it, less those of the
      // two, which end both files alike: a short record among them reads
      // its numbers from the next, as in the placed file.
      auto listFrom = [&](std::size_t first) {
        PdbDatabase alone{shape.name, Labels, {}};
        for (std::size_t j = first; j < entries.size() && j <= i + 2; ++j) {
          alone.records.push_back(recordAlone(placed, entries, j));
        }
        return listBytes(buildPdb(alone));
      };
      CommandResult from = listFrom(i);
      CommandResult after = listFrom(i + 1);
      ASSERT_EQ(after.error, from.error) << i;
      ASSERT_GE(from.out.size(), after.out.size()) << i;
      std::size_t line = from.out.size() - after.out.size();
      ASSERT_EQ(after.out, from.out.substr(line)) << i;
      expected += from.out.substr(0, line);
    }
    CommandResult listed = listBytes(placed);
    EXPECT_EQ("", listed.error);
    EXPECT_TRUE(expected == listed.out);
  }
}
