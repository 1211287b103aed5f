// A stream's copy into a file the reader can read at offsets.
#include "base/stream_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "base/input_file.h"
#include "tests/support/test_support.h"

TEST(StreamCopy, AStreamIsCopiedWholeUnlessItsHeadIsRefused) {
  // Longer than a pipe holds, so that a copy that stopped early is shorter.
  const std::string bytes = unrepeatingText(1 << 20);
  static std::string head;  // What the check was given.
  const struct {
    HeadCheck wanted;
    bool whole;
  } cases[] = {
      {[](std::span<const unsigned char> first) {
         head.assign(first.begin(), first.end());
         return true;
       },
       true},
      {[](std::span<const unsigned char> first) {
         head.assign(first.begin(), first.end());
         return false;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole ? "accepted" : "refused");
    int fds[2];
    ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC));
    // Once the copy ends, the pipe has no reader, and the writes fail.
    std::thread writer([&] {
      ignoreBrokenPipes();
      feed(fds[1], bytes);
      ::close(fds[1]);
    });
    head.clear();
    DatabaseFile copied =
        copyStream(DatabaseFile(FileHandle{fds[0]}), 16, c.wanted);
    writer.join();
    ASSERT_TRUE(copied.isOpen());
    InputFile file(std::move(copied));
    ASSERT_GE(head.size(), 16u);
    EXPECT_TRUE(sameBytes(bytes.substr(0, head.size()), head));
    std::string copy(file.size(), '\0');
    EXPECT_EQ(
        copy.size(),
        file.read(reinterpret_cast<unsigned char*>(copy.data()), copy.size()));
    EXPECT_EQ(c.whole, copy.size() == bytes.size()) << copy.size();
    EXPECT_TRUE(sameBytes(bytes.substr(0, copy.size()), copy));
  }
}

TEST(StreamCopy, FailsWithErrnoWhenNoFileCanBeMade) {
  int fds[2];
  ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC));
  ::close(fds[1]);
  const char* before = std::getenv("TMPDIR");
  std::string saved = before ? before : "";
  ::setenv("TMPDIR", "/nonexistent/morvex", 1);
  errno = 0;
  EXPECT_FALSE(copyStream(DatabaseFile(FileHandle{fds[0]}), 16,
                          [](std::span<const unsigned char>) { return true; })
                   .isOpen());
  EXPECT_EQ(ENOENT, errno);
  if (before) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}
