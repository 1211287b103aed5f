// The open database: a read-only file behind one large buffer, with the
// end-of-file behaviour of a C stdio stream.
//
// It exists because stdio's fseek costs a system call even when the target
// lies inside its buffer, and because a byte loop through getc cannot copy a
// long text at memory speed. Here a seek inside the buffer is free, and the
// copiers can scan and hand on whole buffered spans.
#ifndef MORVEX_BASE_INPUT_FILE_H_
#define MORVEX_BASE_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/page_buffer.h"
#include "base/platform.h"

class InputFile {
 public:
  // What getByte returns at the end of the file; never a byte value.
  static constexpr int EndOfFile = -1;

  // The file is read in blocks of BufferSize bytes at offsets that are
  // multiples of it, a block in one read or, after a jump, in reads from
  // FirstReadSize up.
  static constexpr std::size_t BufferSize = 128 * 1024;
  static constexpr std::size_t FirstReadSize = 8 * 1024;

  // Reads |file|, which it closes when it goes. Allocates its buffer at the
  // first read, not here, so that a caller can finish what must come before
  // anything can run out of memory.
  // Requires: |file| reads at offsets (stream_copy.h makes a stream so).
  explicit InputFile(DatabaseFile file);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The next byte, 0..255, or EndOfFile when the file has ended or a read
  // failed; that also sets the end-of-file indicator.
  int getByte() {
    if (position_ < length_) {
      return buffer_.get()[position_++];
    }
    return getByteAfterBuffer();
  }

  // Reads up to |count| bytes and returns how many arrived. Fewer than asked
  // means the file ended, and sets the indicator. A block larger than what
  // is buffered goes straight from the file into |bytes|.
  std::size_t read(unsigned char* bytes, std::size_t count);

  // Moves to |offset| bytes from the start and clears the indicator. A
  // target past the end is no error: the next read meets the end.
  void seek(std::uint64_t offset) {
    atEnd_ = false;
    // One comparison for both sides: below the buffer, the unsigned
    // difference wraps to a huge value and takes the slow path too.
    if (offset - bufferStart_ <= length_) {
      position_ = static_cast<std::size_t>(offset - bufferStart_);
      return;
    }
    seekOutsideBuffer(offset);
  }

  // The end-of-file indicator: set once a read met the end, cleared by seek.
  // The readers go by what each read returns; only the tests ask this, to
  // hold the reader to stdio's rules of when the indicator changes.
  bool atEnd() const { return atEnd_; }

  // The size the file had when the reader was made.
  std::uint64_t size() const { return size_; }

  // Where a text may end short of the end of the file; NoLimit: nowhere.
  static constexpr std::uint64_t NoLimit = UINT64_MAX;

  // The bytes buffered from the current position on, refilling the buffer
  // when it is used up, and never reaching |limit|. An empty span means the
  // file has ended (and sets the indicator) or |limit| is reached. Nothing
  // is consumed until consume is called.
  std::span<const unsigned char> buffered(std::uint64_t limit = NoLimit) {
    std::uint64_t here = bufferStart_ + position_;
    if (position_ < length_ && here < limit) {
      std::size_t left = length_ - position_;
      return {
          buffer_.get() + position_,
          limit - here < left ? static_cast<std::size_t>(limit - here) : left};
    }
    return bufferedAfterRefill(limit);
  }

  // What the buffer holds: |length| bytes of the file from |start| on, and
  // after them at least WordSlack bytes that may be read but mean nothing.
  // A copy stays true until the next read or seek, and a caller that keeps
  // one in a local variable need not load it again after every store.
  struct Window {
    const unsigned char* bytes;
    std::uint64_t start;
    std::size_t length;

    // The bytes from |offset| to |end| when the window holds all of them,
    // null when it does not.
    const unsigned char* slice(std::uint64_t offset, std::uint64_t end) const {
      if (offset >= start && end - start <= length) {
        return bytes + (offset - start);
      }
      return nullptr;
    }
  };
  Window window() const { return {buffer_.get(), bufferStart_, length_}; }

  // The next |count| bytes, consumed, when all of them are buffered; null,
  // with nothing consumed, when they are not. The number readers decode
  // from here and fall back to read, which tells where the file ended.
  const unsigned char* takeBuffered(std::size_t count) {
    if (length_ - position_ < count) {
      return nullptr;
    }
    const unsigned char* bytes = buffer_.get() + position_;
    position_ += count;
    return bytes;
  }

  // The next byte before |limit|, left unconsumed; EndOfFile when there is
  // none.
  int peekByte(std::uint64_t limit = NoLimit) {
    std::span<const unsigned char> next = buffered(limit);
    return next.empty() ? EndOfFile : next[0];
  }

  // Consumes |count| bytes of the span that buffered returned.
  void consume(std::size_t count) { position_ += count; }

 private:
  // Reads the block that holds the next byte. Returns false, setting the
  // indicator, when the file ends before that byte.
  bool refill();
  std::size_t readDirect(unsigned char* bytes, std::size_t count);
  // The slow halves of getByte, seek and buffered.
  int getByteAfterBuffer();
  void seekOutsideBuffer(std::uint64_t offset);
  std::span<const unsigned char> bufferedAfterRefill(std::uint64_t limit);

  DatabaseFile file_;
  std::uint64_t size_ = 0;
  // Filled from page-aligned file offsets, so that its bytes sit at the
  // offsets within a page that they have in the page cache. Allocated by
  // the first read.
  PageBuffer buffer_;
  std::uint64_t bufferStart_ = 0;  // File offset of buffer_[0].
  std::size_t length_ = 0;         // Valid bytes in buffer_.
  std::size_t position_ = 0;       // Next byte to hand out, <= length_.
  // What the next refill reads: small after a jump, doubling while the
  // reads follow one another.
  std::size_t readSize_ = FirstReadSize;
  bool atEnd_ = false;
};

#endif  // MORVEX_BASE_INPUT_FILE_H_
