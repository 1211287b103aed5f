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
#include "pdb/text_scan.h"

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

// "2031/15/31 " and "[x] 127 " with room for the fixed copies.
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

// Each summary comes in two forms that write the same bytes. fromMemory
// takes a record whose data lies whole in the reader's window, at least
// NumbersSize bytes of it with the window's padding after them, and writes
// its summary at |p|, which has room for the record's bytes, SummaryRoom
// more and the padding. fromFile reads the record
// from the file's position on, its texts ending at |end|: it is for a
// record that crosses the buffer's edge, and for one too short to hold its
// numbers, which then run on into the next record or fail at the file's
// end as any read does.

struct MemoSummary {
  static constexpr std::size_t NumbersSize = 0;
  static constexpr std::size_t SummaryRoom = 0;

  static char* fromMemory(const unsigned char* data, std::size_t size,
                          char* p) {
    return p + scanPadded<'\n'>(data, size, p);
  }

  static void fromFile(InputFile& file, std::uint64_t end, OutputFile& out) {
    copyLine(file, out, end);
  }
};

struct ToDoSummary {
  static constexpr std::size_t NumbersSize = 3;
  static constexpr std::size_t SummaryRoom =
      DateRoom + StatusRoom + NoteMarker.size();

  static char* fromMemory(const unsigned char* data, std::size_t size,
                          char* p) {
    p = putDueDate(p, static_cast<std::uint16_t>(data[0] << 8 | data[1]));
    p = putStatus(p, data[2]);
    const unsigned char* text = data + NumbersSize;
    std::size_t left = size - NumbersSize;
    std::size_t line = scanPadded<'\n'>(text, left, p);
    p += line;
    if (line == left) {
      return p;
    }
    // The rest of the description, then the note's first byte.
    std::size_t nul = line;
    if (text[line] == '\n') {
      nul += 1 + scanPadded<NoStop>(text + line + 1, left - line - 1, nullptr);
      if (nul == left) {
        return p;
      }
    }
    if (nul + 1 < left && text[nul + 1] != 0) {
      std::memcpy(p, NoteMarker.data(), NoteMarker.size());
      p += NoteMarker.size();
    }
    return p;
  }

  static void fromFile(InputFile& file, std::uint64_t end, OutputFile& out) {
    std::uint16_t word = readWord(file);
    out.advance(putDueDate(out.room(DateRoom), word));
    // The line stays unfinished here when the record stops short of its
    // priority: there is no priority to show.
    std::uint8_t byte = readByte(file);
    out.advance(putStatus(out.room(StatusRoom), byte));
    if (hasNote(file, copyLine(file, out, end), end)) {
      out.write(NoteMarker);
    }
  }
};

struct AddressSummary {
  static constexpr std::size_t NumbersSize = AddressHeadSize;
  static constexpr std::size_t SummaryRoom = 1;

  // Copies the written form of the text at |text| to |*p| and returns
  // where the text's NUL lies, or |size| when the text has none. At -O2,
  // as packages are built, g++ keeps the two copies a call of their own,
  // which costs a fifth of the listing.
  [[gnu::always_inline]] static std::size_t copyWrittenForm(
      const unsigned char* text, std::size_t size, char** p) {
    std::size_t end = scanPadded<ReadingSeparator>(text, size, *p);
    *p += end;
    if (end < size && text[end] == ReadingSeparator) {
      end += 1 + scanPadded<NoStop>(text + end + 1, size - end - 1, nullptr);
    }
    return end;
  }

  static char* fromMemory(const unsigned char* data, std::size_t size,
                          char* p) {
    std::uint32_t flags = decodeLong(data + 4) & AllFieldFlags;
    if (flags == 0) {
      return p;
    }
    // Only texts that the record itself stores: a further copy would run
    // on into the next record.
    const unsigned char* text = data + NumbersSize;
    std::size_t left = size - NumbersSize;
    std::size_t nul = copyWrittenForm(text, left, &p);
    if (nul < left && (flags & (flags - 1)) != 0) {
      *p++ = ' ';
      copyWrittenForm(text + nul + 1, left - nul - 1, &p);
    }
    return p;
  }

  static void fromFile(InputFile& file, std::uint64_t end, OutputFile& out) {
    AddressHead head = readAddressHead(file);
    int stored = storedFieldCount(head.fieldFlags);
    if (stored == 0) {
      return;
    }
    if (copyPrimary(file, out, end) != InputFile::EndOfFile && stored >= 2) {
      out.put(' ');
      copyPrimary(file, out, end);
    }
  }
};

// The lines of every record, the summary's texts ending where the record's
// data ends.
template <typename Summary>
void writeLines(InputFile& file, const RecordIndex& index,
                const CategoryColumns& columns, OutputFile& out) {
  // A line written in place holds the head, the record's bytes at most,
  // what its summary adds, the newline, and the padding that the last word
  // copied may cover; a record as long as the output buffer goes through
  // the file's path instead.
  constexpr std::size_t LineRoom =
      HeadRoom + Summary::SummaryRoom + 1 + WordPadding;
  static_assert(LineRoom < OutputFile::BufferSize);
  static_assert(InputFile::WindowPadding >= WordPadding);
  RecordBounds bounds(index, file.size());
  InputFile::Window window = file.window();
  for (std::size_t i = 0; i < index.size(); ++i) {
    std::uint64_t offset = index[i].offset();
    std::uint64_t end = bounds.dataEnd(i);
    if (offset >= end) {
      char* p = putHead(out.room(HeadRoom + 1), index[i], columns);
      *p++ = '\n';
      out.advance(p);
      out.flush();
      continue;
    }
    std::uint64_t size = end - offset;
    const unsigned char* data = window.stretch(offset, end);
    if (data && size >= Summary::NumbersSize &&
        size <= OutputFile::BufferSize - LineRoom) {
      char* p = putHead(out.room(LineRoom + size), index[i], columns);
      p = Summary::fromMemory(data, size, p);
      *p++ = '\n';
      out.advance(p);
    } else {
      file.seek(offset);
      out.advance(putHead(out.room(HeadRoom), index[i], columns));
      Summary::fromFile(file, end, out);
      out.put('\n');
      // The stream readers may have read another block.
      window = file.window();
    }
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
  CategoryColumns columns = makeColumns(readCategoryLabels(file));
  switch (kind) {
    case DatabaseKind::Memo:
      writeLines<MemoSummary>(file, index, columns, out);
      break;
    case DatabaseKind::ToDo:
      writeLines<ToDoSummary>(file, index, columns, out);
      break;
    case DatabaseKind::Address:
      writeLines<AddressSummary>(file, index, columns, out);
      break;
    case DatabaseKind::Unsupported:
      break;
  }
}
