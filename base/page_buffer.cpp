// Page-aligned buffers straight from mmap(2).
#include "base/page_buffer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

PageBuffer::PageBuffer(std::size_t size, bool prefault)
    : size_((size + PageSize - 1) & ~(PageSize - 1)) {
  void* bytes = ::mmap(
      nullptr, size_, PROT_READ | PROT_WRITE,
      MAP_PRIVATE | MAP_ANONYMOUS | (prefault ? MAP_POPULATE : 0), -1, 0);
  if (bytes == MAP_FAILED) {
    throw std::bad_alloc();
  }
  bytes_ = static_cast<unsigned char*>(bytes);
}

PageBuffer::~PageBuffer() {
  if (bytes_) {
    ::munmap(bytes_, size_);
  }
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  std::swap(bytes_, other.bytes_);
  std::swap(size_, other.size_);
  return *this;
}
