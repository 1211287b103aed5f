// Page-aligned buffers for the reader and the writers. The kernel copies
// between the page cache and a buffer several times faster on some
// processors when both sit at the same offset within a page.
#ifndef MORVEX_PDB_PAGE_BUFFER_H_
#define MORVEX_PDB_PAGE_BUFFER_H_

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

constexpr std::size_t PageSize = 4096;

struct FreePageBuffer {
  void operator()(void* buffer) const { std::free(buffer); }
};

template <typename Byte>
using PageBuffer = std::unique_ptr<Byte[], FreePageBuffer>;

// At least |size| bytes starting on a page boundary; raises std::bad_alloc.
template <typename Byte>
PageBuffer<Byte> allocatePageBuffer(std::size_t size) {
  // aligned_alloc wants a whole number of alignments.
  void* buffer = std::aligned_alloc(PageSize, (size + PageSize - 1) & ~(PageSize - 1));
  if (!buffer) {
    throw std::bad_alloc();
  }
  return PageBuffer<Byte>(static_cast<Byte*>(buffer));
}

#endif  // MORVEX_PDB_PAGE_BUFFER_H_
