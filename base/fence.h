// A fence: a few bytes just past what some code may touch in a buffer, made
// unreachable while that code runs.
//
// The reader's and the writer's buffers are mapped pages, which
// AddressSanitizer cannot see into: a scan or a copy that ran on past what
// it may touch would meet bytes that are there and go unnoticed. In builds
// with the sanitizer any access to a fence fails loudly; elsewhere a fence
// is nothing and costs nothing.
#ifndef MORVEX_BASE_FENCE_H_
#define MORVEX_BASE_FENCE_H_

#include <cstddef>

// Whether the build has AddressSanitizer, which alone raises fences; g++
// and clang each say it in their own way.
#if defined(__SANITIZE_ADDRESS__)
#define MORVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEX_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef MORVEX_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
constexpr bool HasAddressSanitizer = true;
#else
constexpr bool HasAddressSanitizer = false;
#endif

class Fence {
 public:
  // Two words: a runaway scan's first word may straddle the fence's start
  // unseen, as the sanitizer checks a word by where it begins, but its
  // second begins inside.
  static constexpr std::size_t Size = 16;

  Fence() = default;
  ~Fence() { lift(); }
  Fence(const Fence&) = delete;
  Fence& operator=(const Fence&) = delete;

  // Fences the Size bytes from |at|, lifting the fence raised before.
  void raise([[maybe_unused]] const void* at) {
#ifdef MORVEX_ADDRESS_SANITIZER
    lift();
    at_ = at;
    ASAN_POISON_MEMORY_REGION(at, Size);
#endif
  }

  void lift() {
#ifdef MORVEX_ADDRESS_SANITIZER
    if (at_) {
      ASAN_UNPOISON_MEMORY_REGION(at_, Size);
      at_ = nullptr;
    }
#endif
  }

 private:
#ifdef MORVEX_ADDRESS_SANITIZER
  const void* at_ = nullptr;
#endif
};

#endif  // MORVEX_BASE_FENCE_H_
