// The record index, read whole for the listing or through the reader's
// buffer for a lookup, and the bounds of each record's data.
#include "pdb/record_index.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "base/error_message.h"
#include "pdb/database_header.h"

namespace {

// The index is read into memory at the entries' offset within a page, which
// the kernel copies to fastest.
constexpr std::size_t IndexInPage = IndexOffset % PageSize;

// The four bytes at |bytes| as the machine holds a number: compared with
// a key in the same form, an entry needs no decoding.
std::uint32_t rawLong(const unsigned char* bytes) {
  std::uint32_t raw;
  std::memcpy(&raw, bytes, sizeof raw);
  return raw;
}

// Seeks to the record count and reads it; the index follows.
std::size_t readRecordCount(InputFile& file) {
  file.seek(RecordCountOffset);
  return readWord(file);
}

}  // namespace

RecordIndex readRecordIndex(InputFile& file) {
  std::size_t count = readRecordCount(file);
  RecordIndex index;
  if (count == 0) {
    return index;
  }
  // In one read straight from the file: no byte passes through the reader's
  // buffer on the way.
  static_assert(sizeof(RecordEntry) == EntrySize);
  std::size_t length = count * sizeof(RecordEntry);
  index.memory_ = PageBuffer(IndexInPage + length, true);
  unsigned char* entries = index.memory_.get() + IndexInPage;
  if (file.read(entries, length) != length) {
    throw UnexpectedEOF();
  }
  index.entries_ = reinterpret_cast<const RecordEntry*>(entries);
  index.size_ = count;
  return index;
}

FoundRecord findRecord(InputFile& file, std::uint32_t uniqueID) {
  std::size_t count = readRecordCount(file);
  // A cut index fails wherever the entry lies, even after the cut: the
  // file's size tells that at once, and the search may stop at the entry.
  if (file.size() < IndexOffset + count * sizeof(RecordEntry)) {
    throw UnexpectedEOF();
  }
  // An ID beyond 24 bits matches no entry. Reading the index all the same
  // would fail only where it is cut, and the size has just told that.
  if (uniqueID > UniqueIDMask) {
    return {};
  }
  // Scanned where the reader's buffer holds it: the whole index in memory
  // of its own would cost one fresh page for every 512 entries, which is
  // most of what looking up a record costs, and a chunk on the stack more
  // stack than the listing needs.
  //
  // The unique ID is the last three bytes of an entry's second long, and is
  // compared there as the file holds it.
  const unsigned char key[4] = {0, static_cast<unsigned char>(uniqueID >> 16),
                                static_cast<unsigned char>(uniqueID >> 8),
                                static_cast<unsigned char>(uniqueID)};
  const unsigned char mask[4] = {0, 0xFF, 0xFF, 0xFF};
  const std::uint32_t wanted = rawLong(key);
  const std::uint32_t idBytes = rawLong(mask);
  FoundRecord record;
  unsigned char across[sizeof(RecordEntry)];
  for (std::size_t left = count; left > 0;) {
    std::span<const unsigned char> bytes = file.buffered();
    std::size_t n = std::min(left, bytes.size() / sizeof(RecordEntry));
    const auto* entries = reinterpret_cast<const RecordEntry*>(bytes.data());
    if (n == 0) {
      // An entry across the buffer's edge, read whole and scanned alone.
      if (file.read(across, sizeof across) != sizeof across) {
        throw UnexpectedEOF();
      }
      entries = reinterpret_cast<const RecordEntry*>(across);
      n = 1;
    } else {
      file.consume(n * sizeof(RecordEntry));
    }
    left -= n;
    for (std::size_t i = 0; i < n; ++i) {
      if ((rawLong(entries[i].bytes + 4) & idBytes) != wanted) {
        continue;
      }
      record.found = true;
      record.offset = entries[i].offset();
      if (i + 1 < n) {
        record.hasData = entries[i + 1].offset() != record.offset;
      } else {
        // The next entry, if any, lies past what was scanned.
        record.hasData = left == 0 || readLong(file) != record.offset;
      }
      record.hasData = record.hasData && record.offset < file.size();
      return record;
    }
  }
  return record;
}

RecordBounds::RecordBounds(const RecordIndex& index, std::uint64_t fileSize)
    : index_(index), fileSize_(fileSize) {
  std::size_t count = index.size();
  // Without a branch per entry: an index in order, the common case, is
  // read to its end anyway.
  std::uint32_t previous = 0;
  bool ascending = true;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t offset = index[i].offset();
    ascending &= previous <= offset;
    previous = offset;
  }
  ascending_ = ascending;
  if (ascending_) {
    return;
  }
  sorted_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    sorted_[i] = index[i].offset();
  }
  std::sort(sorted_.begin(), sorted_.end());
  // From the last entry back, each offset is marked once it has been seen.
  std::vector<bool> seen(count);
  sharedLater_.resize(count);
  for (std::size_t i = count; i-- > 0;) {
    auto first =
        std::lower_bound(sorted_.begin(), sorted_.end(), index[i].offset());
    std::vector<bool>::reference mark = seen[first - sorted_.begin()];
    sharedLater_[i] = mark;
    mark = true;
  }
}

std::uint64_t RecordBounds::dataEndOutOfOrder(std::size_t i) const {
  if (sharedLater_[i]) {
    return 0;
  }
  auto above =
      std::upper_bound(sorted_.begin(), sorted_.end(), index_[i].offset());
  return above == sorted_.end() ? fileSize_
                                : std::min<std::uint64_t>(*above, fileSize_);
}
