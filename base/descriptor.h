// A descriptor owned: closed on every way out.
#ifndef MORVEX_BASE_DESCRIPTOR_H_
#define MORVEX_BASE_DESCRIPTOR_H_

#include <utility>

#include "base/platform.h"

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      closeFile(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  int get() const { return fd_; }

  // Hands the descriptor to a new owner.
  int release() { return std::exchange(fd_, -1); }

  // Closes it now; false when the system reports a failure, as it may for
  // a write that it deferred.
  bool close() { return closeFile(release()); }

 private:
  int fd_;
};

#endif  // MORVEX_BASE_DESCRIPTOR_H_
