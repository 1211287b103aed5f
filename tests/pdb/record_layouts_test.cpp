// The to-do and address layout pieces.
#include "pdb/record_layouts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/error_message.h"
#include "pdb/record_readers.h"
#include "tests/support/captured_output.h"
#include "tests/support/command_runs.h"

using namespace std::string_literals;

// Checks the decoders that take packed words and flags apart, and the readers that walk a record
// as far as its note or past its fixed head. The decoders take plain numbers and report what the
// bits hold, plausible or not. The others work through a StreamReader, so each call starts at the
// byte where the previous one stopped.
TEST(RecordLayouts, DueDatesDecodeWithoutARangeCheck) {
  // 0xC02F splits into 1100000, 0001 and 01111: 96 years after 1904, month 1, day 15.
  DueDate d = decodeDueDate(0xC02F);
  EXPECT_EQ(2000, d.year);
  EXPECT_EQ(1, d.month);
  EXPECT_EQ(15, d.day);
  DueDate zero = decodeDueDate(0);
  EXPECT_EQ(1904, zero.year);
  EXPECT_EQ(0, zero.month);
  EXPECT_EQ(0, zero.day);
  DueDate top = decodeDueDate(0xFFFE);
  EXPECT_EQ(2031, top.year);
  EXPECT_EQ(15, top.month);
  EXPECT_EQ(30, top.day);
}

TEST(RecordLayouts, PriorityIsTheLowSevenBitsAndBitSevenMarksDone) {
  // 0x83 is 1000 0011: bit seven is set, and the other seven bits give 3.
  EXPECT_EQ(3, decodePriority(0x83).level);
  EXPECT_TRUE(decodePriority(0x83).completed);
  EXPECT_EQ(5, decodePriority(0x05).level);
  EXPECT_FALSE(decodePriority(0x05).completed);
}

TEST(RecordLayouts, ANoteCountsOnlyWhenItsTextIsNotEmpty) {
  const struct {
    const char* name;
    std::string afterPriority;
    bool note;
  } cases[] = {
      {"note", "desc\0note\0"s, true},
      {"empty note", "desc\0\0"s, false},
      {"two lines, empty note", "one\ntwo\0\0"s, false},
      {"ends with newline, note", "one\n\0n\0"s, true},
      {"description to the end", "desc", false},
      {"second line to the end", "one\ntwo", false},
      {"ends after the description", "desc\0"s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = openBytes(c.afterPriority);
    CapturedOutput output;
    StreamReader record(*file, output.out());
    // copyLine runs first and hands over the byte it stopped at. After a newline the rest of the
    // description still lies ahead of the note; after a NUL the note comes next; at the end of the
    // file there is none.
    EXPECT_EQ(c.note, hasNote(record, copyLine(record)));
  }
}

TEST(RecordLayouts, TheAddressHeadIsNineBytes) {
  auto file = openBytes(
      "\x00\x00\x00\x71\x00\x04\x00\x1b\x05"
      "x"s);
  CapturedOutput output;
  StreamReader record(*file, output.out());
  AddressHead head = readAddressHead(record);
  EXPECT_EQ(0x71u, head.phoneLabels);
  EXPECT_EQ(0x4001bu, head.fieldFlags);
  EXPECT_EQ('x', file->getByte());
  for (std::size_t length = 0; length < 9; ++length) {
    SCOPED_TRACE(length);
    auto cut = openBytes(std::string(length, '\0'));
    StreamReader cutRecord(*cut, output.out());
    EXPECT_THROW(readAddressHead(cutRecord), UnexpectedEOF);
  }
}

TEST(RecordLayouts, OnlyFieldsZeroToEighteenCount) {
  const struct {
    std::uint32_t flags;
    bool none;
    bool several;
  } cases[] = {
      {0, true, false},
      {0xFFF80000, true, false},  // Only the bits past field 18.
      {1, false, false},
      {0x40000 | 0xFFF80000, false, false},
      {0x40001, false, true},
      {0xFFFFFFFF, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(c.none, storesNoField(c.flags));
    EXPECT_EQ(c.several, storesSeveralFields(c.flags));
  }
}

TEST(RecordLayouts, PhonesTakeTheirKindByPositionStoredOrNot) {
  // Phone 1 absent, phones 2 and 5 stored; the high bits are not kinds.
  AddressHead head{0xFFF98765,
                   1u << 0 | 1u << 4 | 1u << 7 | 1u << 18 | 1u << 19};
  std::vector<std::pair<int, int>> seen;
  forEachStoredField(
      head, [&](int field, int kind) { seen.emplace_back(field, kind); });
  // Each phone takes the hex digit at its own place, counted from the low end of 0xFFF98765: field
  // 3 would have 5, so field 4 has 6 and field 7 has 9. Counting only stored phones would wrongly
  // give 5 and 6. Bit 19 is set too but yields no entry.
  std::vector<std::pair<int, int>> expected = {
      {0, NoPhoneKind}, {4, 6}, {7, 9}, {18, NoPhoneKind}};
  EXPECT_EQ(expected, seen);
}
