// Where the commands write: a buffer over a written file, standard output
// or the file of the e command.
#ifndef MORVEX_BASE_OUTPUT_FILE_H_
#define MORVEX_BASE_OUTPUT_FILE_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "base/fence.h"
#include "base/page_buffer.h"
#include "base/platform.h"

// Every flush is a single write of what is buffered, and a failed write
// is remembered rather than raised, so that the caller decides what to
// report. Nothing is held beyond the buffer: a long text goes out in
// buffer-sized writes, or in one write of each long span when the
// file is no regular one.
class OutputFile {
 public:
  static constexpr std::size_t BufferSize = 128 * 1024;

  // Writes to |file|, which stays the caller's and open while the writer
  // lives. |regularFile| tells whether it is one, as its status found it.
  OutputFile(const WrittenFile& file, bool regularFile);
  // Flushes what is left.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void put(char c) {
    fence_.lift();
    if (next_ == end_) {
      flush();
    }
    *next_++ = c;
  }

  void write(const char* bytes, std::size_t count) {
    fence_.lift();
    if (count < BufferSize && count <= static_cast<std::size_t>(end_ - next_)) {
      copy(bytes, count);
      return;
    }
    writeLarge(bytes, count);
  }

  void write(std::string_view text) { write(text.data(), text.size()); }

  // Room for |count| bytes in the buffer, flushing it first when they do
  // not fit. Whoever formats a short piece writes it there in place, never
  // past those bytes, and then hands its end to commit.
  // Requires: |count| <= BufferSize.
  char* reserve(std::size_t count) {
    if (static_cast<std::size_t>(end_ - next_) < count) {
      flush();
    }
    // Never past the buffer's slack, should |count| be more than it holds.
    fence_.raise(std::min(next_ + count, end_ + WordSlack));
    return next_;
  }
  void commit(char* end) { next_ = end; }

  // The free part of the buffer, flushed first when there is none, for a
  // text of unknown length: the copier writes what fits, and at most
  // WordSlack bytes more that mean nothing, and hands its end to commit.
  std::span<char> reserveAll() {
    if (next_ == end_) {
      flush();
    }
    fence_.raise(end_ + WordSlack);
    return {next_, end_};
  }

  // Hands what is buffered to the file. The listing flushes every
  // line, so a write that takes the whole buffer costs nothing more than
  // the call; the rest of a short write, a signal or a failure go on as
  // send has them.
  void flush() {
    fence_.lift();
    char* start = buffer_.chars();
    if (next_ == start) {
      return;
    }
    auto count = static_cast<std::size_t>(next_ - start);
    std::ptrdiff_t done = failed_ ? 0 : file_.writeSome(start, count);
    if (done != static_cast<std::ptrdiff_t>(count)) {
      flushRest(done);
    }
    next_ = start;
  }

  // Whether some byte could not be written.
  bool failed() const { return failed_; }

 private:
  void copy(const char* bytes, std::size_t count) {
    std::memcpy(next_, bytes, count);
    next_ += count;
  }
  // A span that does not fit what is left of the buffer.
  void writeLarge(const char* bytes, std::size_t count);
  // Sends what the first write of flush, which wrote |done|, left.
  void flushRest(std::ptrdiff_t done);
  void send(const char* bytes, std::size_t count);

  // A copy rather than a reference: the flush of every listing line then
  // loads the handle straight.
  WrittenFile file_;
  // Whole page-aligned buffers go to a regular file at page-aligned offsets:
  // the kernel copies those several times faster than a span that sits at
  // another offset within its page than its place in the file.
  bool wholeBuffers_;
  bool failed_ = false;
  PageBuffer buffer_;
  char* next_;
  char* end_;
  // Just past what reserve or reserveAll handed out, until the next call.
  [[no_unique_address]] Fence fence_;
};

#endif  // MORVEX_BASE_OUTPUT_FILE_H_
