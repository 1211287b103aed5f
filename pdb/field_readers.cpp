// The number readers and the text copiers.
#include "pdb/field_readers.h"

#include <algorithm>
#include <cstring>

#include "base/error_message.h"
#include "pdb/text_scan.h"

namespace {

void readExactly(InputFile& file, unsigned char* bytes, std::size_t count) {
  if (file.read(bytes, count) != count) {
    throw UnexpectedEOF();
  }
}

// A text longer than this is searched with memchr, which runs through it
// many times faster.
constexpr std::size_t LongText = 64;

// Where the first NUL or |Stop| lies in the |size| bytes at |from|, or
// |size| when there is none. With |to|, the bytes before it are copied there
// too, a word at a time as they are scanned; nothing is written at or past
// |to| + |size|.
template <int Stop>
std::size_t scanText(const unsigned char* from, std::size_t size, char* to) {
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
        terminatorBytes<Stop>(loadLittleEndian(from + last)) >>
        (8 * (i - last));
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

// Copies bytes to |sink| (or drops them when it is null) up to the first NUL
// or |Stop|, consumes that terminator and returns it; returns EndOfFile when
// the file or the text ends first. The bytes go from the reader's buffer
// straight into the writer's, so a text of any length streams at memory
// speed and is never held anywhere.
template <int Stop>
int copyUntil(InputFile& file, OutputFile* sink, std::uint64_t textEnd) {
  for (;;) {
    std::span<const unsigned char> span = file.buffered(textEnd);
    if (span.empty()) {
      return InputFile::EndOfFile;
    }
    std::size_t size = span.size();
    std::size_t end;
    if (!sink) {
      end = scanText<Stop>(span.data(), size, nullptr);
    } else if (Stop == NoStop && size > LongText) {
      // Most likely a memo, as long as the file: it goes out in whole
      // spans, which the writer may hand on without a copy.
      const void* nul = std::memchr(span.data(), 0, size);
      end = nul ? static_cast<std::size_t>(
                      static_cast<const unsigned char*>(nul) - span.data())
                : size;
      sink->write(reinterpret_cast<const char*>(span.data()), end);
    } else {
      std::span<char> room = sink->space();
      size = std::min(size, room.size());
      end = scanText<Stop>(span.data(), size, room.data());
      sink->advance(room.data() + end);
    }
    if (end < size) {
      int terminator = span[end];
      file.consume(end + 1);
      return terminator;
    }
    file.consume(end);
  }
}

}  // namespace

std::uint8_t readByteFromFile(InputFile& file) {
  int c = file.getByte();
  if (c == InputFile::EndOfFile) {
    throw UnexpectedEOF();
  }
  return static_cast<std::uint8_t>(c);
}

std::uint16_t readWordFromFile(InputFile& file) {
  unsigned char b[2];
  readExactly(file, b, sizeof b);
  return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::uint32_t readLongFromFile(InputFile& file) {
  unsigned char b[4];
  readExactly(file, b, sizeof b);
  return decodeLong(b);
}

int copyString(InputFile& file, OutputFile& out, std::uint64_t textEnd) {
  return copyUntil<NoStop>(file, &out, textEnd);
}

int copyPrimary(InputFile& file, OutputFile& out, std::uint64_t textEnd) {
  int end = copyUntil<ReadingSeparator>(file, &out, textEnd);
  return end == ReadingSeparator ? skipString(file, textEnd) : end;
}

int copyWithReading(InputFile& file, std::string_view prefix,
                    std::string_view suffix, OutputFile& out,
                    std::uint64_t textEnd) {
  int end = copyUntil<ReadingSeparator>(file, &out, textEnd);
  if (end != ReadingSeparator) {
    return end;
  }
  out.write(prefix);
  end = copyUntil<NoStop>(file, &out, textEnd);
  out.write(suffix);
  return end;
}

int copyLine(InputFile& file, OutputFile& out, std::uint64_t textEnd) {
  return copyUntil<'\n'>(file, &out, textEnd);
}

int skipString(InputFile& file, std::uint64_t textEnd) {
  return copyUntil<NoStop>(file, nullptr, textEnd);
}
