// What the tests of how records are read share: the reader's block, a
// record's bytes up to the next entry, and the copiers as entries of a
// table. Each piece is a few lines, so all of them are here, inline.
#ifndef MORVEX_TESTS_SUPPORT_RECORD_READING_H_
#define MORVEX_TESTS_SUPPORT_RECORD_READING_H_

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "base/input_file.h"
#include "pdb/record_readers.h"
#include "tests/support/pdb_builder.h"

// The reader reads the file in blocks of this size, at multiples of it.
constexpr std::size_t ReaderBlock = InputFile::BufferSize;

// Where the bytes of entry |i| end: at the next offset above its own, or at
// the end of the file (at its own offset when that lies past the end).
inline std::size_t recordEnd(const std::vector<PdbEntry>& entries,
                             std::size_t i, std::size_t fileSize) {
  std::size_t end = std::max<std::size_t>(entries[i].offset, fileSize);
  for (const PdbEntry& other : entries) {
    if (other.offset > entries[i].offset) {
      end = std::min<std::size_t>(end, other.offset);
    }
  }
  return end;
}

// Entry |i| of the index |entries| of |file| as a record of its own: its
// attributes, its unique ID and its bytes up to recordEnd.
// Requires: the entry's offset inside |file|.
inline PdbRecord recordAlone(std::string_view file,
                             const std::vector<PdbEntry>& entries,
                             std::size_t i) {
  std::size_t offset = entries[i].offset;
  std::size_t end = recordEnd(entries, i, file.size());
  return {entries[i].attributes, entries[i].uniqueID,
          std::string(file.substr(offset, end - offset))};
}

// A copier of record_readers.h over either reader, for a column of a table.
struct Copier {
  int (*overStream)(StreamReader&);
  int (*overWindow)(WindowReader&);
};

// |Copy|, a lambda that copies over the reader it is given, as a Copier.
template <typename Copy>
constexpr Copier copier(Copy) {
  return {[](StreamReader& reader) { return Copy{}(reader); },
          [](WindowReader& reader) { return Copy{}(reader); }};
}

constexpr Copier CopyString =
    copier([](auto& reader) { return copyString(reader); });
constexpr Copier CopyLine =
    copier([](auto& reader) { return copyLine(reader); });
constexpr Copier CopyPrimary =
    copier([](auto& reader) { return copyPrimary(reader); });
// With "P" before the reading.
constexpr Copier CopyWithReading =
    copier([](auto& reader) { return copyWithReading(reader, "P"); });

#endif  // MORVEX_TESTS_SUPPORT_RECORD_READING_H_
