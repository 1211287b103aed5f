// The writer where only Linux can put it: on a full disk (/dev/full), and
// into a pipe made so small and non-blocking that a write takes one byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/output_file.h"
#include "base/page_buffer.h"
#include "base/platform.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::size_t Buffer = OutputFile::BufferSize;

}  // namespace

TEST(OutputFile, AFailedWriteIsRememberedAndLaterOnesAreNotTried) {
  int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    const WrittenFile full(FileHandle{fd});
    OutputFile out(full, false);
    out.write(unrepeatingBytes(Buffer + 1, 8));
    EXPECT_TRUE(out.failed());
    out.put('x');
    out.flush();
    EXPECT_TRUE(out.failed());
  }
  ::close(fd);
}

TEST(OutputFile, AWriteThatTakesOneByteGoesOnAfterIt) {
  // A non-blocking pipe of one page that holds all of it but a byte: a
  // longer write fills the page with its first byte and waits for room.
  int fds[2];
  ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC));
  ASSERT_EQ(static_cast<int>(PageSize),
            ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(PageSize)));
  const std::string held = unrepeatingBytes(PageSize - 1, 9);
  ASSERT_TRUE(feed(fds[1], held));
  ASSERT_EQ(0, ::fcntl(fds[1], F_SETFL, O_NONBLOCK));
  const std::string text = unrepeatingBytes(PageSize + 1, 10);
  std::string arrived;
  std::thread reader([&] {
    // Read only once the first write has taken its byte.
    int queued = 0;
    while (::ioctl(fds[0], FIONREAD, &queued) == 0 &&
           queued < static_cast<int>(PageSize)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    arrived = readAll(fds[0]);
  });
  {
    const WrittenFile pipe(FileHandle{fds[1]});
    OutputFile out(pipe, false);
    out.write(text);
    out.flush();
    EXPECT_FALSE(out.failed());
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(sameBytes(held + text, arrived));
}
