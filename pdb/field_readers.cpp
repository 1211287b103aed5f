// The number readers and the text copiers.
#include "pdb/field_readers.h"

#include <cstring>

#include "base/error_message.h"

namespace {

constexpr int NoStop = -2;  // Never equal to a byte or to EndOfFile.

void readExactly(InputFile& file, unsigned char* bytes, std::size_t count) {
  if (file.read(bytes, count) != count) {
    throw UnexpectedEOF();
  }
}

// Copies bytes to |sink| (or drops them when it is null) up to the first NUL
// or |stop|, consumes that terminator and returns it; returns EndOfFile when
// the file or the text ends first. Whole buffered spans go to the sink at once, so a text
// of any length streams at memory speed and is never held anywhere.
int copyUntil(InputFile& file, OutputFile* sink, int stop,
              std::uint64_t textEnd) {
  for (;;) {
    std::span<const unsigned char> span = file.buffered(textEnd);
    if (span.empty()) {
      return InputFile::EndOfFile;
    }
    const unsigned char* begin = span.data();
    const void* nul = std::memchr(begin, 0, span.size());
    std::size_t scan = nul ? static_cast<const unsigned char*>(nul) - begin
                           : span.size();
    const void* other = stop == NoStop ? nullptr : std::memchr(begin, stop, scan);
    std::size_t end = other ? static_cast<const unsigned char*>(other) - begin
                            : scan;
    if (sink && end > 0) {
      sink->write(reinterpret_cast<const char*>(begin), end);
    }
    if (end < span.size()) {
      int terminator = begin[end];
      file.consume(end + 1);
      return terminator;
    }
    file.consume(end);
  }
}

}  // namespace

std::uint8_t readByte(InputFile& file) {
  int c = file.getByte();
  if (c == InputFile::EndOfFile) {
    throw UnexpectedEOF();
  }
  return static_cast<std::uint8_t>(c);
}

std::uint16_t readWord(InputFile& file) {
  unsigned char b[2];
  readExactly(file, b, sizeof b);
  return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::uint32_t readLong(InputFile& file) {
  unsigned char b[4];
  readExactly(file, b, sizeof b);
  return decodeLong(b);
}

int copyString(InputFile& file, OutputFile& out, std::uint64_t textEnd) {
  return copyUntil(file, &out, NoStop, textEnd);
}

int copyPrimary(InputFile& file, OutputFile& out, std::uint64_t textEnd) {
  int end = copyUntil(file, &out, ReadingSeparator, textEnd);
  return end == ReadingSeparator ? skipString(file, textEnd) : end;
}

int copyWithReading(InputFile& file, std::string_view prefix,
                    std::string_view suffix, OutputFile& out,
                    std::uint64_t textEnd) {
  int end = copyUntil(file, &out, ReadingSeparator, textEnd);
  if (end != ReadingSeparator) {
    return end;
  }
  out.write(prefix);
  end = copyUntil(file, &out, NoStop, textEnd);
  out.write(suffix);
  return end;
}

int copyLine(InputFile& file, OutputFile& out, std::uint64_t textEnd) {
  return copyUntil(file, &out, '\n', textEnd);
}

int skipString(InputFile& file, std::uint64_t textEnd) {
  return copyUntil(file, nullptr, NoStop, textEnd);
}
