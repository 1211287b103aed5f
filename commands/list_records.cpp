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
#include "pdb/field_readers.h"
#include "pdb/record_index.h"
#include "pdb/record_layouts.h"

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
// made once per category and padded, so that every line copies the same
// number of bytes whatever its label.
constexpr std::size_t ColumnRoom = 2 + CategorySlotSize + 2 + 12;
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

void writeHead(OutputFile& out, const RecordEntry& entry,
               const CategoryColumns& columns) {
  char* p = out.room(HeadRoom);
  std::uint8_t marks = entry.attributes();
  std::uint32_t uniqueID = entry.uniqueID();
  std::memcpy(p, MarkLetters[marks >> 4].data(), 4);
  p[4] = ' ';
  std::memcpy(p + 5, HexPairs[uniqueID >> 16].data(), 2);
  std::memcpy(p + 7, HexPairs[uniqueID >> 8 & 0xFF].data(), 2);
  std::memcpy(p + 9, HexPairs[uniqueID & 0xFF].data(), 2);
  std::memcpy(p + 11, columns.text[marks & CategoryMask].data(), ColumnRoom);
  out.advance(p + 11 + columns.length);
}

// "2031/15/31 " and "[x] 127 " with room for the fixed copies.
constexpr std::size_t DateRoom = 16;
constexpr std::size_t StatusRoom = 12;

void writeToDoSummary(InputFile& file, std::uint64_t end, OutputFile& out) {
  std::uint16_t word = readWord(file);
  char* p = out.room(DateRoom);
  if (word == NoDueDate) {
    std::memcpy(p, NoDueDateBlank.data(), NoDueDateBlank.size());
    p += NoDueDateBlank.size();
  } else {
    DueDate due = decodeDueDate(word);
    std::memcpy(p, Years[due.year - FirstYear].data(), 4);
    p[4] = '/';
    p[5] = due.month < 10 ? ' ' : '1';
    p[6] = static_cast<char>('0' + due.month % 10);
    p[7] = '/';
    p = putSmallDecimal(p + 8, static_cast<unsigned>(due.day));
    *p++ = ' ';
  }
  out.advance(p);
  // The line stays unfinished here when the record stops short of its
  // priority: there is no priority to show.
  Priority priority = decodePriority(readByte(file));
  p = out.room(StatusRoom);
  p[0] = '[';
  p[1] = priority.completed ? 'x' : ' ';
  p[2] = ']';
  p[3] = ' ';
  p = putSmallDecimal(p + 4, static_cast<unsigned>(priority.level));
  *p++ = ' ';
  out.advance(p);
  if (hasNote(file, copyLine(file, out, end), end)) {
    out.write(NoteMarker);
  }
}
void writeAddressSummary(InputFile& file, std::uint64_t end,
                         OutputFile& out) {
  AddressHead head = readAddressHead(file);
  // Only texts that the record itself stores: a further copy would run on
  // into the next record.
  int stored = storedFieldCount(head.fieldFlags);
  if (stored == 0) {
    return;
  }
  if (copyPrimary(file, out, end) != InputFile::EndOfFile && stored >= 2) {
    out.put(' ');
    copyPrimary(file, out, end);
  }
}

// The lines of every record, the summary's texts ending where the record's
// data ends.
template <typename WriteSummary>
void writeLines(InputFile& file, const RecordIndex& index,
                const CategoryColumns& columns, OutputFile& out,
                WriteSummary writeSummary) {
  RecordBounds bounds(index, file.size());
  for (std::size_t i = 0; i < index.size(); ++i) {
    writeHead(out, index[i], columns);
    if (!bounds.hasNoData(i)) {
      file.seek(index[i].offset());
      writeSummary(file, bounds.end(i), out);
    }
    out.put('\n');
    out.flush();
  }
}

void writeMemoSummary(InputFile& file, std::uint64_t end, OutputFile& out) {
  copyLine(file, out, end);
}

}  // namespace

void listRecords(InputFile& file, OutputFile& out) {
  DatabaseKind kind = detectKind(file);
  if (kind == DatabaseKind::Unsupported) {
    throw UnsupportedPDB();
  }
  RecordIndex index = readRecordIndex(file);
  CategoryColumns columns = makeColumns(readCategoryLabels(file));
  switch (kind) {
    case DatabaseKind::Memo:
      writeLines(file, index, columns, out, writeMemoSummary);
      break;
    case DatabaseKind::ToDo:
      writeLines(file, index, columns, out, writeToDoSummary);
      break;
    case DatabaseKind::Address:
      writeLines(file, index, columns, out, writeAddressSummary);
      break;
    case DatabaseKind::Unsupported:
      break;
  }
}
