// The scan of a text in memory for its terminator, for both readers of
// record_readers.h: the stream's spans of the reader's buffer and the records
// that lie whole in it.
//
// The texts are scanned a word of eight bytes at a time: most are a few
// words long, shorter than what a call to memchr costs to set up, and one
// scan finds the NUL and the stop byte together.
#ifndef MORVEX_PDB_TEXT_SCAN_H_
#define MORVEX_PDB_TEXT_SCAN_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/page_buffer.h"

// A stop byte for the scans that is never equal to a byte or to EndOfFile:
// the text ends at its NUL alone.
constexpr int NoStop = -2;

// The bytes of one step of the scan, which may read and write as many past
// the last byte it needs: the buffers' slack covers them.
constexpr std::size_t ScanWidth = sizeof(std::uint64_t);
static_assert(WordSlack >= ScanWidth);

constexpr std::uint64_t LowBits = 0x0101010101010101;
constexpr std::uint64_t HighBits = 0x8080808080808080;

// The eight bytes at |bytes| with the first one lowest, whatever the
// machine's byte order, so that the lowest flag below marks the first
// terminator. Compilers make this one load.
inline std::uint64_t loadLittleEndian(const unsigned char* bytes) {
  return std::uint64_t{bytes[0]} | std::uint64_t{bytes[1]} << 8 |
         std::uint64_t{bytes[2]} << 16 | std::uint64_t{bytes[3]} << 24 |
         std::uint64_t{bytes[4]} << 32 | std::uint64_t{bytes[5]} << 40 |
         std::uint64_t{bytes[6]} << 48 | std::uint64_t{bytes[7]} << 56;
}

// The high bit of every byte of |word| below |bound| (at most 0x80). A
// borrow can flag a byte above one that is below |bound|, never one before
// it: the lowest flag is exact.
inline std::uint64_t bytesBelow(std::uint64_t word, std::uint64_t bound) {
  return (word - LowBits * bound) & ~word & HighBits;
}

template <int Stop>
std::uint64_t terminatorBytes(std::uint64_t word) {
  if constexpr (Stop == NoStop) {
    return bytesBelow(word, 1);
  } else if constexpr (Stop == 1) {
    // The reading separator is 0x01: with the NUL, the bytes below 2.
    return bytesBelow(word, 2);
  } else {
    return bytesBelow(word, 1) | bytesBelow(word ^ LowBits * Stop, 1);
  }
}

// Where the first NUL or |Stop| lies in the |size| bytes at |from|, or
// |size| when there is none; with |to|, the bytes before it are copied there
// too. Whole words are read and copied up to the last one, with no byte
// loop and no second look at the end, so:
// Requires: WordSlack readable bytes after |from| + |size|.
// Requires: with |to|, WordSlack writable bytes after |to| + |size|.
template <int Stop>
inline std::size_t scanText(const unsigned char* from, std::size_t size,
                            char* to) {
  for (std::size_t i = 0;; i += ScanWidth) {
    std::uint64_t word = loadLittleEndian(from + i);
    if (to) {
      std::memcpy(to + i, from + i, ScanWidth);
    }
    if (std::uint64_t flags = terminatorBytes<Stop>(word)) {
      std::size_t end =
          i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
      return end < size ? end : size;
    }
    if (i + ScanWidth >= size) {
      return size;
    }
  }
}

#endif  // MORVEX_PDB_TEXT_SCAN_H_
