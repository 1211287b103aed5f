// The listing. Each line's head is composed by hand into a small buffer:
// a listing can have 65535 lines, and stream formatting would cost about as
// much as the write of the line itself.
#include "commands/list_records.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/error_message.h"
#include "pdb/database_header.h"
#include "pdb/field_readers.h"
#include "pdb/record_index.h"
#include "pdb/record_layouts.h"

namespace {

constexpr std::string_view NoDueDateBlank = "           ";
constexpr std::string_view NoteMarker = " [Note]";

// Writes |value| in decimal, right-aligned with spaces to |width|, and
// returns the end.
char* putDecimal(char* p, unsigned value, int width = 0) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) {
    *p++ = ' ';
  }
  while (n > 0) {
    *p++ = digits[--n];
  }
  return p;
}

// " (", the label right-aligned to |width|, ") ": the category column of
// every line, made once per category.
std::string categoryColumn(std::string_view label, std::size_t width) {
  std::string column = " (";
  column.append(width - label.size(), ' ');
  column.append(label);
  column.append(") ");
  return column;
}

// The marks, the unique ID and the category column: everything of a line
// that comes from the index entry alone.
void writeHead(OutputFile& out, const RecordEntry& entry,
               const std::string (&columns)[CategoryCount]) {
  static constexpr char HexDigits[] = "0123456789abcdef";
  char head[11];
  std::uint8_t marks = entry.attributes();
  head[0] = marks & DeleteMark ? 'D' : '-';
  head[1] = marks & DirtyMark ? 'X' : '-';
  head[2] = marks & BusyMark ? 'B' : '-';
  head[3] = marks & SecretMark ? 'S' : '-';
  head[4] = ' ';
  std::uint32_t uniqueID = entry.uniqueID();
  for (int i = 0; i < 6; ++i) {
    head[10 - i] = HexDigits[uniqueID >> (4 * i) & 0xF];
  }
  out.write(head, sizeof head);
  out.write(columns[marks & CategoryMask]);
}

void writeToDoSummary(InputFile& file, std::uint64_t end, OutputFile& out) {
  std::uint16_t word = readWord(file);
  if (word == NoDueDate) {
    out.write(NoDueDateBlank);
  } else {
    DueDate due = decodeDueDate(word);
    char date[16];
    char* p = putDecimal(date, due.year, 4);
    *p++ = '/';
    p = putDecimal(p, due.month, 2);
    *p++ = '/';
    p = putDecimal(p, due.day);
    *p++ = ' ';
    out.write(date, static_cast<std::size_t>(p - date));
  }
  // The line stays unfinished here when the record stops short of its
  // priority: there is no priority to show.
  Priority priority = decodePriority(readByte(file));
  char status[16] = {'[', priority.completed ? 'x' : ' ', ']', ' '};
  char* p = putDecimal(status + 4, priority.level);
  *p++ = ' ';
  out.write(status, static_cast<std::size_t>(p - status));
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

// The texts of a summary end at |end|, where the record's data ends.
void writeSummary(DatabaseKind kind, InputFile& file, std::uint64_t end,
                  OutputFile& out) {
  switch (kind) {
    case DatabaseKind::Memo:
      copyLine(file, out, end);
      break;
    case DatabaseKind::ToDo:
      writeToDoSummary(file, end, out);
      break;
    case DatabaseKind::Address:
      writeAddressSummary(file, end, out);
      break;
    case DatabaseKind::Unsupported:
      break;
  }
}

}  // namespace

void listRecords(InputFile& file, OutputFile& out) {
  DatabaseKind kind = detectKind(file);
  if (kind == DatabaseKind::Unsupported) {
    throw UnsupportedPDB();
  }
  RecordIndex index = readRecordIndex(file);
  CategoryLabels labels = readCategoryLabels(file);

  std::size_t width = 0;
  for (int category = 0; category < CategoryCount; ++category) {
    width = std::max(width, labels.label(category).size());
  }
  std::string columns[CategoryCount];
  for (int category = 0; category < CategoryCount; ++category) {
    columns[category] = categoryColumn(labels.label(category), width);
  }

  RecordBounds bounds(index, file.size());
  for (std::size_t i = 0; i < index.size(); ++i) {
    writeHead(out, index[i], columns);
    if (!bounds.hasNoData(i)) {
      file.seek(index[i].offset());
      writeSummary(kind, file, bounds.end(i), out);
    }
    out.put('\n');
    out.flush();
  }
}
