// The stream reader's copies.
#include "pdb/record_readers.h"

#include <algorithm>
#include <cstring>

#include "base/fence.h"

namespace {

// A text longer than this is searched with memchr, which runs through it
// many times faster.
constexpr std::size_t LongText = 64;

}  // namespace

// The bytes go from the reader's buffer straight into the writer's, so a
// text of any length streams at memory speed and is never held anywhere.
template <int Stop>
int copyFromFile(InputFile& file, OutputFile* sink, std::uint64_t textEnd) {
  for (;;) {
    std::span<const unsigned char> span = file.buffered(textEnd);
    if (span.empty()) {
      return InputFile::EndOfFile;
    }
    std::size_t size = span.size();
    // What no scan of the span may reach: past the slack after its end.
    // Lifted before the next refill, which reads into the buffer.
    Fence fence;
    fence.raise(span.data() + size + WordSlack);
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
      std::span<char> free = sink->reserveAll();
      size = std::min(size, free.size());
      end = scanText<Stop>(span.data(), size, free.data());
      sink->commit(free.data() + end);
    }
    if (end < size) {
      int terminator = span[end];
      file.consume(end + 1);
      return terminator;
    }
    file.consume(end);
  }
}

template int copyFromFile<NoStop>(InputFile&, OutputFile*, std::uint64_t);
template int copyFromFile<ReadingSeparator>(InputFile&, OutputFile*,
                                            std::uint64_t);
template int copyFromFile<'\n'>(InputFile&, OutputFile*, std::uint64_t);
