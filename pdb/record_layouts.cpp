// Decoding of the to-do and address record fields.
#include "pdb/record_layouts.h"

#include "pdb/field_readers.h"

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
