// Decoding of the to-do and address record fields.
#include "pdb/record_layouts.h"

#include "pdb/field_readers.h"

DueDate decodeDueDate(std::uint16_t word) {
  return {(word >> 9 & 0x7F) + 1904, word >> 5 & 0x0F, word & 0x1F};
}

Priority decodePriority(std::uint8_t byte) {
  return {byte & 0x7F, (byte & 0x80) != 0};
}

bool hasNote(InputFile& file, int firstLineEnd, std::uint64_t textEnd) {
  if (firstLineEnd == InputFile::EndOfFile) {
    return false;
  }
  if (firstLineEnd == '\n' &&
      skipString(file, textEnd) == InputFile::EndOfFile) {
    return false;
  }
  // The note is a text too: one that would begin at the text end is none.
  int first = file.peekByte(textEnd);
  return first != InputFile::EndOfFile && first != 0;
}
