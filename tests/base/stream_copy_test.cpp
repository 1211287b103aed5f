// A stream's copy into a file the reader can read at offsets.
#include "base/stream_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "base/input_file.h"
#include "base/platform.h"
#include "tests/support/test_platform.h"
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
    const PipeEnds pipe = makePipe();
    // Once the copy ends, the pipe has no reader, and the writes fail.
    std::thread writer([&] {
      ignoreBrokenPipes();
      feed(static_cast<int>(pipe.write), bytes);
      closeHandle(pipe.write);
    });
    head.clear();
    DatabaseFile copied = copyStream(DatabaseFile(pipe.read), 16, c.wanted);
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
  const PipeEnds pipe = makePipe();
  closeHandle(pipe.write);
  // A folder in a folder that is not there, on either system.
  const TempDir folder;
  const std::string missing = folder.path() + "/missing/morvex";
  TemporaryFolderNamed named(missing.c_str());
  errno = 0;
  EXPECT_FALSE(copyStream(DatabaseFile(pipe.read), 16,
                          [](std::span<const unsigned char>) { return true; })
                   .isOpen());
  EXPECT_EQ(ENOENT, errno);
}
