// The record text, with the Shift_JIS labels of the address book.
#include "commands/print_record.h"

#include <cstdio>
#include <string_view>

#include "base/error_message.h"
#include "pdb/database_header.h"
#include "pdb/record_index.h"
#include "pdb/record_layouts.h"
#include "pdb/record_readers.h"

namespace {

// The labels are Shift_JIS bytes. They are escaped rather than pasted: the
// second byte of a double-byte character can be a backslash or a quote.
constexpr std::string_view AddressFieldLabels[AddressFieldCount] = {
    "\x90\xa9",                          // 姓 family name
    "\x96\xbc",                          // 名 given name
    "\x89\xef\x8e\xd0\x96\xbc",          // 会社名 company
    "",                                  // phone 1, from PhoneLabels
    "",                                  // phone 2
    "",                                  // phone 3
    "",                                  // phone 4
    "",                                  // phone 5
    "\x8f\x5a\x8f\x8a",                  // 住所 street address
    "\x8e\x73\x92\xac\x91\xba",          // 市町村 city
    "\x93\x73\x93\xb9\x95\x7b\x8c\xa7",  // 都道府県 prefecture
    "\x97\x58\x95\xd6\x94\xd4\x8d\x86",  // 郵便番号 postal code
    "\x8d\x91",                          // 国 country
    "\x96\xf0\x90\x45",                  // 役職 job title
    "Custom1",
    "Custom2",
    "Custom3",
    "Custom4",
    "        \n",  // The note begins on a line of its own.
};

// By phone kind. Kinds 8 to 15 have no label.
constexpr std::string_view PhoneLabels[] = {
    "\x89\xef\x8e\xd0",  // 会社 work
    "\x8e\xa9\x91\xee",  // 自宅 home
    "Fax",
    "\x82\xbb\x82\xcc\x91\xbc",  // その他 other
    "E-Mail",
    "\x91\xe3\x95\x5c\x20",              // 代表 and a space: main
    "\x83\x7c\x83\x50\x83\x78\x83\x8b",  // ポケベル pager
    "\x8c\x67\x91\xd1",                  // 携帯 mobile
};
constexpr int PhoneKindCount = sizeof PhoneLabels / sizeof PhoneLabels[0];

// A newline, " (読み)  ": nine bytes, so the reading starts in the column of
// the text above it.
constexpr std::string_view ReadingPrefix = "\n (\x93\xc7\x82\xdd)  ";

constexpr std::size_t LabelWidth = 9;

// An address adds the most: a to-do adds its two brackets, a memo nothing.
static_assert(RecordTextOverhead ==
              AddressFieldCount * (LabelWidth + ReadingPrefix.size() + 1));

void writeToDo(InputFile& file, OutputFile& out) {
  readWord(file);  // The due date is not part of the text.
  file.getByte();  // Nor is the priority; a missing one is no error.
  StreamReader record(file, out);
  out.put('[');
  copyString(record);
  out.put(']');
  copyString(record);
}

void writeAddress(InputFile& file, OutputFile& out) {
  StreamReader record(file, out);
  AddressHead head = readAddressHead(record);
  forEachStoredField(head, [&](int field, int phoneKind) {
    std::string_view label = AddressFieldLabels[field];
    if (phoneKind != NoPhoneKind) {
      label = phoneKind < PhoneKindCount ? PhoneLabels[phoneKind] : "";
    }
    for (std::size_t i = label.size(); i < LabelWidth; ++i) {
      out.put(' ');
    }
    out.write(label);
    copyWithReading(record, ReadingPrefix);
    out.put('\n');
    // A field a write, as a listing's line is: whoever reads a pipe gets
    // each field's line whole as soon as it is there.
    out.flush();
  });
}

[[noreturn]] void raiseNotFound(std::uint32_t uniqueID) {
  char text[32];
  std::snprintf(text, sizeof text, "%06xno such UID.",
                static_cast<unsigned>(uniqueID));
  throw ErrorMessage(text);
}

}  // namespace

void printRecord(InputFile& file, std::uint32_t uniqueID, OutputFile& out) {
  DatabaseKind kind = detectKind(file);
  if (kind == DatabaseKind::Unsupported) {
    throw UnsupportedPDB();
  }
  FoundRecord entry = findRecord(file, uniqueID);
  if (!entry.found) {
    raiseNotFound(uniqueID);
  }
  if (!entry.hasData) {
    return;
  }
  file.seek(entry.offset);
  switch (kind) {
    case DatabaseKind::Memo: {
      StreamReader record(file, out);
      copyString(record);
      break;
    }
    case DatabaseKind::ToDo:
      writeToDo(file, out);
      break;
    case DatabaseKind::Address:
      writeAddress(file, out);
      break;
    case DatabaseKind::Unsupported:
      break;
  }
}
