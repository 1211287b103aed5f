// The scan of a text in memory for its terminator, for the copiers and for
// the listing's records that lie whole in the reader's buffer.
//
// The texts are scanned eight bytes at a time: most are a few words long,
// shorter than what a call to memchr costs to set up, and one scan finds
// the NUL and the stop byte together.
#ifndef MORVEX_PDB_TEXT_SCAN_H_
#define MORVEX_PDB_TEXT_SCAN_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A stop byte for scanText that is never equal to a byte or to EndOfFile:
// the text ends at its NUL alone.
constexpr int NoStop = -2;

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
    return bytesBelow(word, 2);
  } else {
    return bytesBelow(word, 1) | bytesBelow(word ^ LowBits * Stop, 1);
  }
}

// Where the first NUL or |Stop| lies in the |size| bytes at |from|, or
// |size| when there is none. With |to|, the bytes before it are copied there
// too, a word at a time as they are scanned; nothing is written at or past
// |to| + |size|.
template <int Stop>
[[gnu::always_inline]] inline std::size_t scanText(const unsigned char* from,
                                                std::size_t size, char* to) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word = loadLittleEndian(from + i);
    if (to) {
      std::memcpy(to + i, from + i, 8);
    }
    if (std::uint64_t flags = terminatorBytes<Stop>(word)) {
      return i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
    }
  }
  if (i == size) {
    return size;
  }
  if (size >= 8) {
    // The last eight bytes, less those scanned already: no flag lies among
    // these, so none above them is false.
    std::size_t last = size - 8;
    if (to) {
      std::memcpy(to + last, from + last, 8);
    }
    std::uint64_t flags =
        terminatorBytes<Stop>(loadLittleEndian(from + last)) >> (8 * (i - last));
    return flags ? i + static_cast<std::size_t>(std::countr_zero(flags)) / 8
                 : size;
  }
  for (; i < size; ++i) {
    if (from[i] == 0 || from[i] == Stop) {
      return i;
    }
    if (to) {
      to[i] = static_cast<char>(from[i]);
    }
  }
  return size;
}

#endif  // MORVEX_PDB_TEXT_SCAN_H_
