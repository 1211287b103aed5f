// The database header: which kind of database a file holds, and the
// category labels of its application-info block.
#ifndef MORVEX_PDB_DATABASE_HEADER_H_
#define MORVEX_PDB_DATABASE_HEADER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/input_file.h"

// Where the header puts the record count, a word, and the index after it,
// an entry of EntrySize bytes per record.
constexpr std::uint64_t RecordCountOffset = 76;
constexpr std::uint64_t IndexOffset = RecordCountOffset + 2;
constexpr std::size_t EntrySize = 8;

enum class DatabaseKind { Unsupported = 0, Memo = 1, ToDo = 2, Address = 3 };

// The kind named by a NUL-terminated database name, compared whole and
// without regard to the case of ASCII letters.
DatabaseKind kindOfName(const char* name);

// The most bytes of a database name that are read.
constexpr std::size_t NameBytesRead = 16;

// The kind named by the bytes at the start of a file: at most NameBytesRead
// of them, up to a NUL; a name that |head| ends inside is Unsupported.
DatabaseKind kindOfHead(std::span<const unsigned char> head);

// Reads the name at the start of the file (at most 16 bytes, up to its NUL)
// and returns its kind; a file that ends first is Unsupported. Raises
// nothing.
DatabaseKind detectKind(InputFile& file);

constexpr int CategoryCount = 16;
constexpr int CategorySlotSize = 16;

struct CategoryLabels {
  unsigned char slots[CategoryCount][CategorySlotSize];

  // The bytes of slot |category| up to its first NUL; all 16 when it has
  // none, so that a label never runs into the next slot.
  std::string_view label(int category) const;
};

// Reads the labels of a database of |recordCount| records: they lie four
// bytes after the last index entry (past the gap and the
// renamed-categories word), whatever the header's application-info offset
// says. Raises UnexpectedEOF when fewer than the 256 label bytes are there.
CategoryLabels readCategoryLabels(InputFile& file, std::size_t recordCount);

#endif  // MORVEX_PDB_DATABASE_HEADER_H_
