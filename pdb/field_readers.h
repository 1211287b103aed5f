// Big-endian numbers and NUL-terminated texts, taken from the open database
// at its current position.
//
// The readers treat the end of the file as an error. For the copiers it is
// one more terminator: they stop quietly and return it, so a cut-off record
// still shows what it holds.
#ifndef MORVEX_PDB_FIELD_READERS_H_
#define MORVEX_PDB_FIELD_READERS_H_

#include <cstdint>
#include <string_view>

#include "base/input_file.h"
#include "base/output_file.h"

// Inside an address text, separates the written form from its reading.
constexpr unsigned char ReadingSeparator = 0x01;

// The big-endian value of the four bytes at |bytes|.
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
  const unsigned char* b = file.take(1);
  return b ? b[0] : readByteFromFile(file);
}

inline std::uint16_t readWord(InputFile& file) {
  const unsigned char* b = file.take(2);
  return b ? static_cast<std::uint16_t>(b[0] << 8 | b[1])
           : readWordFromFile(file);
}

inline std::uint32_t readLong(InputFile& file) {
  const unsigned char* b = file.take(4);
  return b ? decodeLong(b) : readLongFromFile(file);
}

// The copiers consume the text and its terminator and write the bytes before
// it, unchanged. Each returns the terminator: 0, or InputFile::EndOfFile.
// A text stops at |textEnd| as it stops at the end of the file: the listing
// passes its record's end there, so that no text runs into the next record.

// Copies a whole text.
int copyString(InputFile& file, OutputFile& out,
               std::uint64_t textEnd = InputFile::NoLimit);

// Copies the written form, the bytes before the first ReadingSeparator; the
// reading after it is consumed unwritten.
int copyPrimary(InputFile& file, OutputFile& out,
                std::uint64_t textEnd = InputFile::NoLimit);

// Copies the written form and, when the text holds a ReadingSeparator,
// |prefix|, the reading (later separators included) and |suffix|.
int copyWithReading(InputFile& file, std::string_view prefix,
                    std::string_view suffix, OutputFile& out,
                    std::uint64_t textEnd = InputFile::NoLimit);

// Copies up to the end of the first line. Returns 0x0A when the line ended
// there; the rest of the text is left unread.
int copyLine(InputFile& file, OutputFile& out,
             std::uint64_t textEnd = InputFile::NoLimit);

// Consumes a text without writing it.
int skipString(InputFile& file, std::uint64_t textEnd = InputFile::NoLimit);

#endif  // MORVEX_PDB_FIELD_READERS_H_
