// The record index: an entry for every record, in file order, with the
// offset of its data, its marks and category, and its unique ID.
#ifndef MORVEX_PDB_RECORD_INDEX_H_
#define MORVEX_PDB_RECORD_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/input_file.h"
#include "base/page_buffer.h"
#include "pdb/field_readers.h"

// Marks of an entry's attribute byte; its low four bits are the category.
constexpr std::uint8_t DeleteMark = 0x80;
constexpr std::uint8_t DirtyMark = 0x40;
constexpr std::uint8_t BusyMark = 0x20;
constexpr std::uint8_t SecretMark = 0x10;
constexpr std::uint8_t CategoryMask = 0x0F;

constexpr std::uint32_t UniqueIDMask = 0xFFFFFF;

// One entry as the file holds it: eight big-endian bytes, decoded on
// access, so that looking up one record touches only the bytes it compares.
struct RecordEntry {
  unsigned char bytes[8];

  // Of the record's data, from the file start.
  std::uint32_t offset() const { return decodeLong(bytes); }
  // Marks and category.
  std::uint8_t attributes() const { return bytes[4]; }
  std::uint32_t uniqueID() const {
    return decodeLong(bytes + 4) & UniqueIDMask;
  }
};

// Every entry in file order, as the listing reads them: in one block,
// straight into memory of its own.
class RecordIndex {
 public:
  std::size_t size() const { return size_; }
  const RecordEntry& operator[](std::size_t i) const { return entries_[i]; }

 private:
  friend RecordIndex readRecordIndex(InputFile& file);

  PageBuffer memory_;
  const RecordEntry* entries_ = nullptr;  // Inside memory_.
  std::size_t size_ = 0;
};

// Seeks to the record count and reads every entry. Raises UnexpectedEOF
// when the file ends inside them, and std::bad_alloc when the index cannot
// be allocated.
RecordIndex readRecordIndex(InputFile& file);

// The entry that the record output shows.
struct FoundRecord {
  bool found = false;  // Some entry has the unique ID; the first one counts.
  // Its offset lies before the end of the file and differs from the next
  // entry's: a handheld leaves a deleted record without bytes of its own.
  bool hasData = false;
  std::uint32_t offset = 0;
};

// Seeks to the record count and reads the entries through the reader's
// buffer up to the first one whose unique ID is |uniqueID|; none for an ID
// beyond 24 bits, for which no entry is read. Raises UnexpectedEOF when the
// file ends inside the index, after that entry too.
FoundRecord findRecord(InputFile& file, std::uint32_t uniqueID);

// Where the listing takes each record's data from. Texts in the file run to
// their NUL whatever the next offset, so a crafted index could show one long
// text once per entry; here every record's data is its own stretch of the
// file, and the listing writes at most the file's size besides what each
// line adds of its own.
class RecordBounds {
 public:
  // Keeps a reference to |index|. An index whose offsets are not in
  // ascending order costs a sorted copy of them.
  RecordBounds(const RecordIndex& index, std::uint64_t fileSize);

  // Where the data of entry |i| ends: at the smallest entry offset above
  // its own, or at the end of the file, whichever comes first. It is at or
  // before the entry's offset when the entry shows no data: the offset lies
  // at or past the end of the file, or a later entry has the same offset
  // (the last of them keeps the data).
  std::uint64_t dataEnd(std::size_t i) const {
    if (!ascending_) {
      return dataEndOutOfOrder(i);
    }
    std::uint64_t next =
        i + 1 < index_.size() ? index_[i + 1].offset() : fileSize_;
    return next < fileSize_ ? next : fileSize_;
  }

 private:
  std::uint64_t dataEndOutOfOrder(std::size_t i) const;

  const RecordIndex& index_;
  std::uint64_t fileSize_;
  bool ascending_ = true;
  // Only for an index out of order: its offsets sorted, and by entry
  // whether a later entry has the same offset.
  std::vector<std::uint32_t> sorted_;
  std::vector<bool> sharedLater_;
};

#endif  // MORVEX_PDB_RECORD_INDEX_H_
