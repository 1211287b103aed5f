// The listing. Each line is composed by hand straight into the output
// buffer, from tables made once: a listing can have 65535 lines, and the
// work per line is what the host waits for.
#include "commands/list_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "base/error_message.h"
#include "pdb/database_header.h"
#include "pdb/record_index.h"
#include "pdb/record_layouts.h"
#include "pdb/record_readers.h"
#include "pdb/record_walk.h"

namespace {

constexpr std::string_view NoDueDateBlank = "           ";
constexpr std::string_view NoteMarker = " [Note]";

// The four marks of each value of the attributes' high nibble.
constexpr auto MarkLetters = [] {
  std::array<std::array<char, 4>, 16> letters{};
  for (int marks = 0; marks < 16; ++marks) {
    letters[marks] = {marks & 8 ? 'D' : '-', marks & 4 ? 'X' : '-',
                      marks & 2 ? 'B' : '-', marks & 1 ? 'S' : '-'};
  }
  return letters;
}();
static_assert(DeleteMark >> 4 == 8 && DirtyMark >> 4 == 4 &&
              BusyMark >> 4 == 2 && SecretMark >> 4 == 1);

// The two hexadecimal digits of each byte of the unique ID.
constexpr auto HexPairs = [] {
  constexpr char Digits[] = "0123456789abcdef";
  std::array<std::array<char, 2>, 256> pairs{};
  for (int byte = 0; byte < 256; ++byte) {
    pairs[byte] = {Digits[byte >> 4], Digits[byte & 0xF]};
  }
  return pairs;
}();

// Every number the summaries show but the year is below 128: its digits,
// then their count in the last byte, so that one fixed copy writes any of
// them.
using Digits = std::array<char, 4>;
constexpr auto SmallDecimals = [] {
  std::array<Digits, 128> decimals{};
  for (int value = 0; value < 128; ++value) {
    Digits& d = decimals[value];
    if (value >= 100) {
      d = {'1', static_cast<char>('0' + value / 10 % 10),
           static_cast<char>('0' + value % 10), 3};
    } else if (value >= 10) {
      d = {static_cast<char>('0' + value / 10),
           static_cast<char>('0' + value % 10), 0, 2};
    } else {
      d = {static_cast<char>('0' + value), 0, 0, 1};
    }
  }
  return decimals;
}();

// The 128 years a due date can name.
constexpr int FirstYear = 1904;
constexpr auto Years = [] {
  std::array<std::array<char, 4>, 128> years{};
  for (int i = 0; i < 128; ++i) {
    int year = FirstYear + i;
    years[i] = {static_cast<char>('0' + year / 1000),
                static_cast<char>('0' + year / 100 % 10),
                static_cast<char>('0' + year / 10 % 10),
                static_cast<char>('0' + year % 10)};
  }
  return years;
}();

char* putSmallDecimal(char* p, unsigned value) {
  const Digits& digits = SmallDecimals[value];
  std::memcpy(p, digits.data(), digits.size());
  return p + digits[3];
}

// " (", the label right-aligned to the widest, ") ": the category column,
// made once per category and padded to the widest column there can be, so
// that every line copies the same number of bytes whatever its label.
constexpr std::size_t ColumnRoom = 2 + CategorySlotSize + 2;
struct CategoryColumns {
  std::array<char, ColumnRoom> text[CategoryCount];
  std::size_t length;
};

CategoryColumns makeColumns(const CategoryLabels& labels) {
  std::size_t width = 0;
  for (int category = 0; category < CategoryCount; ++category) {
    width = std::max(width, labels.label(category).size());
  }
  CategoryColumns columns;
  columns.length = 2 + width + 2;
  for (std::array<char, ColumnRoom>& column : columns.text) {
    column.fill(' ');
  }
  for (int category = 0; category < CategoryCount; ++category) {
    std::string_view label = labels.label(category);
    char* p = columns.text[category].data();
    p[1] = '(';
    std::memcpy(p + 2 + width - label.size(), label.data(), label.size());
    p[2 + width] = ')';
  }
  return columns;
}

// The marks, the unique ID and the category column: everything of a line
// that comes from the index entry alone.
constexpr std::size_t HeadRoom = 11 + ColumnRoom;

inline char* putHead(char* p, const RecordEntry& entry,
                     const CategoryColumns& columns) {
  std::uint8_t marks = entry.attributes();
  std::uint32_t uniqueID = entry.uniqueID();
  std::memcpy(p, MarkLetters[marks >> 4].data(), 4);
  p[4] = ' ';
  std::memcpy(p + 5, HexPairs[uniqueID >> 16].data(), 2);
  std::memcpy(p + 7, HexPairs[uniqueID >> 8 & 0xFF].data(), 2);
  std::memcpy(p + 9, HexPairs[uniqueID & 0xFF].data(), 2);
  std::memcpy(p + 11, columns.text[marks & CategoryMask].data(), ColumnRoom);
  return p + 11 + columns.length;
}

// Room for "2031/15/31 " and "[x] 127 " (11 and 8 bytes) and a whole fixed
// four-byte copy of a number beyond them: 15, rounded up to 16, and 12. The
// copies reach 12 and 8 bytes in fact.
constexpr std::size_t DateRoom = 16;
constexpr std::size_t StatusRoom = 12;

inline char* putDueDate(char* p, std::uint16_t word) {
  if (word == NoDueDate) {
    std::memcpy(p, NoDueDateBlank.data(), NoDueDateBlank.size());
    return p + NoDueDateBlank.size();
  }
  DueDate due = decodeDueDate(word);
  std::memcpy(p, Years[due.year - FirstYear].data(), 4);
  p[4] = '/';
  p[5] = due.month < 10 ? ' ' : '1';
  p[6] = static_cast<char>('0' + due.month % 10);
  p[7] = '/';
  p = putSmallDecimal(p + 8, static_cast<unsigned>(due.day));
  *p++ = ' ';
  return p;
}

inline char* putStatus(char* p, std::uint8_t byte) {
  Priority priority = decodePriority(byte);
  p[0] = '[';
  p[1] = priority.completed ? 'x' : ' ';
  p[2] = ']';
  p[3] = ' ';
  p = putSmallDecimal(p + 4, static_cast<unsigned>(priority.level));
  *p++ = ' ';
  return p;
}

// A to-do's line adds the most: an address's adds one space between its
// two texts, a memo's nothing beyond the head and the newline.
static_assert(ListingLineOverhead ==
              HeadRoom + std::string_view("2031/15/31 ").size() +
                  std::string_view("[x] 127 ").size() + NoteMarker.size() + 1);

// The summaries, each written once over either reader of the record (see
// RecordWalk): NumbersSize is what a summary reads of numbers, whatever
// the record holds, and SummaryRoom what it writes besides the record's
// texts.

struct MemoSummary {
  static constexpr std::size_t NumbersSize = 0;
  static constexpr std::size_t SummaryRoom = 0;

  template <typename Reader>
  static void write(Reader& record) {
    copyLine(record);
  }
};

struct ToDoSummary {
  static constexpr std::size_t NumbersSize = ToDoHeadSize;
  static constexpr std::size_t SummaryRoom =
      DateRoom + StatusRoom + NoteMarker.size();

  template <typename Reader>
  static void write(Reader& record) {
    std::uint16_t word = record.readWord();
    record.commit(putDueDate(record.reserve(DateRoom), word));
    // The line stays unfinished here when the record stops short of its
    // priority: there is no priority to show.
    std::uint8_t byte = record.readByte();
    record.commit(putStatus(record.reserve(StatusRoom), byte));
    if (hasNote(record, copyLine(record))) {
      record.write(NoteMarker);
    }
  }
};

struct AddressSummary {
  static constexpr std::size_t NumbersSize = AddressHeadSize;
  static constexpr std::size_t SummaryRoom = 1;

  // The first two texts that the record itself stores: a further copy would
  // run on into the next record.
  template <typename Reader>
  static void write(Reader& record) {
    AddressHead head = readAddressHead(record);
    if (storesNoField(head.fieldFlags)) {
      return;
    }
    if (copyPrimary(record) != InputFile::EndOfFile &&
        storesSeveralFields(head.fieldFlags)) {
      record.put(' ');
      copyPrimary(record);
    }
  }
};

// The line of one record; one without data shows only its head.
template <typename Summary, typename Reader>
void writeListingLine(Reader& record, bool hasData, const RecordEntry& entry,
                      const CategoryColumns& columns) {
  record.commit(putHead(record.reserve(HeadRoom), entry, columns));
  if (hasData) {
    Summary::write(record);
  }
  record.put('\n');
}

// The lines of every record, each flushed as soon as it is written: the
// host shows them as they come.
template <typename Summary>
void writeListingLines(InputFile& file, const RecordIndex& index,
                       const CategoryColumns& columns, OutputFile& out) {
  RecordWalk<Summary::NumbersSize, HeadRoom + Summary::SummaryRoom + 1> walk(
      file, index, out);
  for (std::size_t i = 0; i < index.size(); ++i) {
    walk.visit(i, [&](auto& record, bool hasData) {
      writeListingLine<Summary>(record, hasData, index[i], columns);
    });
    out.flush();
  }
}

}  // namespace

void listRecords(InputFile& file, OutputFile& out) {
  DatabaseKind kind = detectKind(file);
  if (kind == DatabaseKind::Unsupported) {
    throw UnsupportedPDB();
  }
  RecordIndex index = readRecordIndex(file);
  CategoryColumns columns = makeColumns(readCategoryLabels(file, index.size()));
  switch (kind) {
    case DatabaseKind::Memo:
      writeListingLines<MemoSummary>(file, index, columns, out);
      break;
    case DatabaseKind::ToDo:
      writeListingLines<ToDoSummary>(file, index, columns, out);
      break;
    case DatabaseKind::Address:
      writeListingLines<AddressSummary>(file, index, columns, out);
      break;
    case DatabaseKind::Unsupported:
      break;
  }
}
