// The pieces of the three record layouts: the to-do due date, priority byte
// and note, and the address head and its walk over the stored fields. The
// rules that read are templates over either reader of record_readers.h.
//
// Records carry no length: every field is found by its order and every text
// by its terminator, or by the text end that the reader was given.
#ifndef MORVEX_PDB_RECORD_LAYOUTS_H_
#define MORVEX_PDB_RECORD_LAYOUTS_H_

#include <cstddef>
#include <cstdint>

#include "base/input_file.h"
#include "pdb/always_inline.h"

// To-do records: due-date word, priority byte, description, note.

constexpr std::size_t ToDoHeadSize = 3;

constexpr std::uint16_t NoDueDate = 0xFFFF;

struct DueDate {
  int year;   // 1904 to 2031.
  int month;  // Decoded without a range check: 0 to 15.
  int day;    // 0 to 31.
};

inline DueDate decodeDueDate(std::uint16_t word) {
  return {(word >> 9 & 0x7F) + 1904, word >> 5 & 0x0F, word & 0x1F};
}

struct Priority {
  int level;       // The low seven bits.
  bool completed;  // Bit 7.
};

inline Priority decodePriority(std::uint8_t byte) {
  return {byte & 0x7F, (byte & 0x80) != 0};
}

// Whether the to-do has a non-empty note, given what copyLine returned for
// the first line of its description. Consumes the rest of the description
// and looks at the note's first byte without consuming it.
template <typename Reader>
MORVEX_ALWAYS_INLINE bool hasNote(Reader& reader, int firstLineEnd) {
  if (firstLineEnd == InputFile::EndOfFile) {
    return false;
  }
  if (firstLineEnd == '\n' && reader.skipString() == InputFile::EndOfFile) {
    return false;
  }
  // The note is a text too: one that would begin at the text end is none.
  int first = reader.peekByte();
  return first != InputFile::EndOfFile && first != 0;
}

// Address records: phone-label word, field flags, company-offset byte, then
// one text per stored field.

constexpr int AddressFieldCount = 19;
constexpr std::uint32_t AllFieldFlags = (1u << AddressFieldCount) - 1;
constexpr int FirstPhoneField = 3;
constexpr int LastPhoneField = 7;
constexpr int NoPhoneKind = -1;

struct AddressHead {
  std::uint32_t phoneLabels;  // Four bits of phone kind per phone field.
  std::uint32_t fieldFlags;   // Bit i: field i is stored.
};

constexpr std::size_t AddressHeadSize = 9;

// Reads the nine bytes before the texts; the company offset is not used.
template <typename Reader>
MORVEX_ALWAYS_INLINE AddressHead readAddressHead(Reader& reader) {
  AddressHead head;
  head.phoneLabels = reader.readLong();
  head.fieldFlags = reader.readLong();
  reader.readByte();
  return head;
}

// Whether the record stores none of the 19 fields.
inline bool storesNoField(std::uint32_t fieldFlags) {
  return (fieldFlags & AllFieldFlags) == 0;
}

// Whether it stores more than one.
inline bool storesSeveralFields(std::uint32_t fieldFlags) {
  std::uint32_t stored = fieldFlags & AllFieldFlags;
  return (stored & (stored - 1)) != 0;
}

// Calls visitor(field, phoneKind) for each stored field in storage order;
// phoneKind is 0..15 for a phone field and NoPhoneKind otherwise. Phone n
// takes its kind from bits 4(n-1) to 4(n-1)+3 whether or not the phones
// before it are stored.
template <typename Visitor>
void forEachStoredField(const AddressHead& head, Visitor visitor) {
  std::uint32_t phones = head.phoneLabels;
  std::uint32_t flags = head.fieldFlags;
  for (int field = 0; field < AddressFieldCount; ++field, flags >>= 1) {
    bool isPhone = field >= FirstPhoneField && field <= LastPhoneField;
    if (flags & 1) {
      visitor(field, isPhone ? static_cast<int>(phones & 0xF) : NoPhoneKind);
    }
    if (isPhone) {
      phones >>= 4;
    }
  }
}

#endif  // MORVEX_PDB_RECORD_LAYOUTS_H_
