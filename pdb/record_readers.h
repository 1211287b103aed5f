// How a record is read: through the open database from its current position
// (StreamReader), or from the record's bytes where they lie whole in the
// reader's buffer (WindowReader), and the copiers of its texts over either.
// Both readers offer the same operations, and what is built on them is
// written once, as templates over either: the copiers below, the layouts'
// rules (record_layouts.h) and the listing's summaries, which the walk over
// the index (record_walk.h) hands the reader of each record.
//
// The number readers treat the end of the file as an error. For the copiers
// it is one more terminator: they stop quietly and return it, so a cut-off
// record still shows what it holds.
#ifndef MORVEX_PDB_RECORD_READERS_H_
#define MORVEX_PDB_RECORD_READERS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/fence.h"
#include "base/input_file.h"
#include "base/output_file.h"
#include "base/page_buffer.h"
#include "pdb/always_inline.h"
#include "pdb/field_readers.h"
#include "pdb/text_scan.h"

// Inside an address text, separates the written form from its reading.
constexpr unsigned char ReadingSeparator = 0x01;

// Copies the bytes of a text from |file| to |sink| (or drops them when it
// is null) up to its first NUL or |Stop|, consumes that terminator and
// returns it; returns InputFile::EndOfFile when the file ends first, or the
// text at |textEnd|. StreamReader's copies are this one.
template <int Stop>
int copyFromFile(InputFile& file, OutputFile* sink, std::uint64_t textEnd);
extern template int copyFromFile<NoStop>(InputFile&, OutputFile*,
                                         std::uint64_t);
extern template int copyFromFile<ReadingSeparator>(InputFile&, OutputFile*,
                                                   std::uint64_t);
extern template int copyFromFile<'\n'>(InputFile&, OutputFile*, std::uint64_t);

// The operations of both readers:
// - readByte, readWord, readLong: the next number;
// - copyUntil<Stop>: copies a text to the output up to its first NUL or
//   |Stop|, consumes that terminator and returns it, or EndOfFile when the
//   text ends first; skipString consumes a text without writing it;
// - peekByte: the next byte, not consumed, or EndOfFile at the text's end;
// - reserve, commit, put, write: the output, as OutputFile has them.

// A record read through |file| from its current position, its texts ending
// at |textEnd| as at the end of the file, written to |out|. A record too
// short for its numbers takes them from the bytes after it, or fails at the
// end of the file as any read does.
class StreamReader {
 public:
  StreamReader(InputFile& file, OutputFile& out,
               std::uint64_t textEnd = InputFile::NoLimit)
      : file_(file), out_(out), textEnd_(textEnd) {}

  std::uint8_t readByte() { return ::readByte(file_); }
  std::uint16_t readWord() { return ::readWord(file_); }
  std::uint32_t readLong() { return ::readLong(file_); }

  template <int Stop>
  int copyUntil() {
    return copyFromFile<Stop>(file_, &out_, textEnd_);
  }
  int skipString() { return copyFromFile<NoStop>(file_, nullptr, textEnd_); }
  int peekByte() { return file_.peekByte(textEnd_); }

  char* reserve(std::size_t count) { return out_.reserve(count); }
  void commit(char* end) { out_.commit(end); }
  void put(char c) { out_.put(c); }
  void write(std::string_view text) { out_.write(text); }

 private:
  InputFile& file_;
  OutputFile& out_;
  std::uint64_t textEnd_;
};

// A record that lies whole in memory, the |size| bytes at |data|, written at
// |out|. Each operation is a few instructions, for the listing's lines.
// Requires: WordSlack readable bytes after the record.
// Requires: room at |out| for its bytes, what the caller adds and WordSlack.
// Requires: its numbers inside it; nothing after it is read for them.
class WindowReader {
 public:
  WindowReader(const unsigned char* data, std::size_t size, char* out)
      : next_(data), end_(data + size), out_(out) {
    fence_.raise(end_ + WordSlack);
  }

  std::uint8_t readByte() { return *next_++; }
  std::uint16_t readWord() {
    std::uint16_t value = decodeWord(next_);
    next_ += 2;
    return value;
  }
  std::uint32_t readLong() {
    std::uint32_t value = decodeLong(next_);
    next_ += 4;
    return value;
  }

  template <int Stop>
  MORVEX_ALWAYS_INLINE int copyUntil() {
    std::size_t left = static_cast<std::size_t>(end_ - next_);
    std::size_t length = scanText<Stop>(next_, left, out_);
    out_ += length;
    return consume(length, left);
  }
  MORVEX_ALWAYS_INLINE int skipString() {
    std::size_t left = static_cast<std::size_t>(end_ - next_);
    return consume(scanText<NoStop>(next_, left, nullptr), left);
  }
  int peekByte() const { return next_ < end_ ? *next_ : InputFile::EndOfFile; }

  char* reserve(std::size_t) { return out_; }
  void commit(char* end) { out_ = end; }
  void put(char c) { *out_++ = c; }
  void write(std::string_view text) {
    std::memcpy(out_, text.data(), text.size());
    out_ += text.size();
  }

  // Where the output written so far ends.
  char* written() const { return out_; }

 private:
  // Consumes the |length| bytes of a text and its terminator, if the |left|
  // bytes hold one, and returns it.
  int consume(std::size_t length, std::size_t left) {
    if (length == left) {
      next_ = end_;
      return InputFile::EndOfFile;
    }
    int terminator = next_[length];
    next_ += length + 1;
    return terminator;
  }

  const unsigned char* next_;
  const unsigned char* end_;
  char* out_;
  // What no scan of the record may reach: past the slack after its end.
  [[no_unique_address]] Fence fence_;
};

// The copiers over either reader. Each writes the bytes before the
// terminator unchanged and returns it, as copyUntil does.

// Copies a whole text.
template <typename Reader>
MORVEX_ALWAYS_INLINE int copyString(Reader& reader) {
  return reader.template copyUntil<NoStop>();
}

// Copies up to the end of the first line. Returns 0x0A when the line ended
// there; the rest of the text is left unread.
template <typename Reader>
MORVEX_ALWAYS_INLINE int copyLine(Reader& reader) {
  return reader.template copyUntil<'\n'>();
}

// Copies the written form, the bytes before the first ReadingSeparator; the
// reading after it is consumed unwritten.
template <typename Reader>
MORVEX_ALWAYS_INLINE int copyPrimary(Reader& reader) {
  int end = reader.template copyUntil<ReadingSeparator>();
  return end == ReadingSeparator ? reader.skipString() : end;
}

// Copies the written form and, when the text holds a ReadingSeparator,
// |prefix| and the reading, later separators included.
template <typename Reader>
int copyWithReading(Reader& reader, std::string_view prefix) {
  int end = reader.template copyUntil<ReadingSeparator>();
  if (end != ReadingSeparator) {
    return end;
  }
  reader.write(prefix);
  return copyString(reader);
}

#endif  // MORVEX_PDB_RECORD_READERS_H_
