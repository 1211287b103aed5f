// The buffered database reader over the platform's positional reads.
#include "base/input_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/platform.h"

InputFile::InputFile(DatabaseFile file)
    : file_(std::move(file)), size_(file_.size()) {}

bool InputFile::refill() {
  std::uint64_t next = bufferStart_ + position_;
  bufferStart_ = next;
  length_ = 0;
  position_ = 0;
  // The end is sticky, as in stdio: once met, only a seek reads again.
  if (atEnd_) {
    return false;
  }
  // At the first read, not when the reader is made: see the header.
  if (!buffer_.get()) {
    buffer_ = PageBuffer(BufferSize + WordSlack, false);
  }
  // From the page that holds the next byte, never past the end of its
  // block: the file's block boundaries are the buffer's edges whatever was
  // read before.
  std::uint64_t start = next & ~std::uint64_t{PageSize - 1};
  std::uint64_t blockEnd = (next | (BufferSize - 1)) + 1;
  std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(readSize_, blockEnd - start));
  readSize_ = std::min(2 * readSize_, BufferSize);
  std::ptrdiff_t got = file_.readAt(buffer_.get(), want, start);
  if (got <= 0 || static_cast<std::uint64_t>(got) <= next - start) {
    atEnd_ = true;
    return false;
  }
  bufferStart_ = start;
  length_ = static_cast<std::size_t>(got);
  position_ = static_cast<std::size_t>(next - start);
  return true;
}

int InputFile::getByteAfterBuffer() {
  if (!refill()) {
    return EndOfFile;
  }
  return buffer_.get()[position_++];
}

std::size_t InputFile::read(unsigned char* bytes, std::size_t count) {
  if (count >= PageSize && count > length_ - position_) {
    return readDirect(bytes, count);
  }
  std::size_t done = 0;
  while (done < count) {
    if (position_ == length_ && !refill()) {
      break;
    }
    std::size_t n = std::min(count - done, length_ - position_);
    std::memcpy(bytes + done, buffer_.get() + position_, n);
    position_ += n;
    done += n;
  }
  return done;
}

std::size_t InputFile::readDirect(unsigned char* bytes, std::size_t count) {
  if (atEnd_) {
    return 0;
  }
  std::uint64_t start = bufferStart_ + position_;
  std::size_t done = 0;
  while (done < count) {
    std::ptrdiff_t got = file_.readAt(bytes + done, count - done, start + done);
    if (got <= 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  seek(start + done);
  atEnd_ = done < count;
  return done;
}

void InputFile::seekOutsideBuffer(std::uint64_t offset) {
  std::uint64_t end = bufferStart_ + length_;
  // A jump rather than the next step of a walk through the records: one
  // record may be all that is wanted there, so its block starts small.
  if (offset < bufferStart_ || offset - end >= BufferSize) {
    readSize_ = FirstReadSize;
  }
  bufferStart_ = offset;
  length_ = 0;
  position_ = 0;
}

std::span<const unsigned char> InputFile::bufferedAfterRefill(
    std::uint64_t limit) {
  if (bufferStart_ + position_ >= limit ||
      (position_ == length_ && !refill())) {
    return {};
  }
  std::size_t length = static_cast<std::size_t>(
      std::min<std::uint64_t>(length_, limit - bufferStart_));
  return {buffer_.get() + position_, length - position_};
}
