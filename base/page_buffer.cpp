// Page-aligned buffers straight from the system.
#include "base/page_buffer.h"

#include <new>
#include <utility>

#include "base/platform.h"

PageBuffer::PageBuffer(std::size_t size, bool prefault)
    : PageBuffer(size, prefault, std::nothrow) {
  if (!bytes_) {
    // The delegated constructor has finished, so this throw runs the destructor, which finds
    // bytes_ null and frees nothing.
    throw std::bad_alloc();
  }
}

// Rounds up to whole pages, so 131080 bytes become 135168, and keeps the rounded size because
// freePages must get the same one.
PageBuffer::PageBuffer(std::size_t size, bool prefault, std::nothrow_t)
    : size_((size + PageSize - 1) & ~(PageSize - 1)) {
  bytes_ = static_cast<unsigned char*>(allocatePages(size_, prefault));
}

PageBuffer::~PageBuffer() {
  if (bytes_) {
    freePages(bytes_, size_);
  }
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  // The old pages pass to |other|, whose destructor frees them.
  std::swap(bytes_, other.bytes_);
  std::swap(size_, other.size_);
  return *this;
}
