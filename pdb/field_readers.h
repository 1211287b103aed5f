// The big-endian numbers of the file, decoded from bytes in memory or read
// through the open database from its current position. The end of the file
// inside a number is an error.
#ifndef MORVEX_PDB_FIELD_READERS_H_
#define MORVEX_PDB_FIELD_READERS_H_

#include <cstdint>

#include "base/input_file.h"

// The big-endian values of the bytes at |bytes|.
inline std::uint16_t decodeWord(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline std::uint32_t decodeLong(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The general reads behind readByte, readWord and readLong, for a number
// that is not wholly buffered.
std::uint8_t readByteFromFile(InputFile& file);
std::uint16_t readWordFromFile(InputFile& file);
std::uint32_t readLongFromFile(InputFile& file);

// Each raises UnexpectedEOF when the file ends inside the number (at once
// when the end-of-file indicator is already set, since the end is sticky);
// the bytes of a short read stay consumed.
inline std::uint8_t readByte(InputFile& file) {
  const unsigned char* b = file.takeBuffered(1);
  return b ? b[0] : readByteFromFile(file);
}

inline std::uint16_t readWord(InputFile& file) {
  const unsigned char* b = file.takeBuffered(2);
  return b ? decodeWord(b) : readWordFromFile(file);
}

inline std::uint32_t readLong(InputFile& file) {
  const unsigned char* b = file.takeBuffered(4);
  return b ? decodeLong(b) : readLongFromFile(file);
}

#endif  // MORVEX_PDB_FIELD_READERS_H_
