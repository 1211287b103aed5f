// Page-aligned buffers for the reader, the index and the writer. The kernel
// copies between the page cache and a buffer several times faster on some
// processors when both sit at the same offset within a page.
#ifndef MORVEX_BASE_PAGE_BUFFER_H_
#define MORVEX_BASE_PAGE_BUFFER_H_

#include <cstddef>
#include <new>

constexpr std::size_t PageSize = 4096;

// The bytes after the reader's and the writer's buffers that a scan may
// read and write, meaning nothing: it moves whole words up to the last byte
// it needs, with no byte loop at the end. The buffers are mapped with them.
constexpr std::size_t WordSlack = 8;

class PageBuffer {
 public:
  PageBuffer() = default;
  // At least |size| bytes mapped on page boundaries; raises std::bad_alloc.
  // With |prefault| every page is there at once: one call costs less than
  // a fault on each page of a block that is about to be filled whole.
  PageBuffer(std::size_t size, bool prefault);
  // The same, but empty (get() is null) when there is none: raising would
  // take the heap, which may have run out too.
  PageBuffer(std::size_t size, bool prefault, std::nothrow_t);
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;

  unsigned char* get() const { return bytes_; }
  char* chars() const { return reinterpret_cast<char*>(bytes_); }

 private:
  unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
};

#endif  // MORVEX_BASE_PAGE_BUFFER_H_
