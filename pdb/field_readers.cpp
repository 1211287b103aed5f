// The number readers beyond the buffer.
#include "pdb/field_readers.h"

#include "base/error_message.h"

namespace {

// A number may straddle two buffer fills: read refills as it goes, so a short count means the end
// or a failed read.
void readExactly(InputFile& file, unsigned char* bytes, std::size_t count) {
  if (file.read(bytes, count) != count) {
    throw UnexpectedEOF();
  }
}

}  // namespace

std::uint8_t readByteFromFile(InputFile& file) {
  int c = file.getByte();
  if (c == InputFile::EndOfFile) {
    throw UnexpectedEOF();
  }
  // Narrowed only after the test, while EndOfFile is still distinct.
  return static_cast<std::uint8_t>(c);
}

std::uint16_t readWordFromFile(InputFile& file) {
  unsigned char b[2];
  readExactly(file, b, sizeof b);
  return decodeWord(b);
}

std::uint32_t readLongFromFile(InputFile& file) {
  unsigned char b[4];
  readExactly(file, b, sizeof b);
  // Bytes 00 01 00 02 give 65538.
  return decodeLong(b);
}
