// The writer at the edges of its buffer, into a file and through a pipe.
#include "base/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/page_buffer.h"
#include "tests/support/captured_output.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::size_t Buffer = OutputFile::BufferSize;

// What one writes through a pipe, read on a thread of its own while it
// writes: a pipe holds less than a buffer.
class PipeOutput {
 public:
  PipeOutput() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      throw std::runtime_error("cannot make a pipe");
    }
    read_ = fds[0];
    write_ = fds[1];
    reader_ = std::thread([this] { text_ = readAll(read_); });
    file_ = std::make_unique<WrittenFile>(FileHandle{write_});
    out_ = std::make_unique<OutputFile>(*file_, false);
  }
  ~PipeOutput() {
    if (reader_.joinable()) {
      text();
    }
  }

  OutputFile& out() { return *out_; }

  // Everything written, once the writer is gone and the pipe closed.
  const std::string& text() {
    out_.reset();
    ::close(write_);
    reader_.join();
    ::close(read_);
    return text_;
  }

 private:
  int read_;
  int write_;
  std::unique_ptr<WrittenFile> file_;
  std::thread reader_;
  std::unique_ptr<OutputFile> out_;
  std::string text_;
};

// Writes |before| and then |span|, each in one call, or |span| byte by byte.
struct EdgeCase {
  std::size_t before;
  std::size_t span;
  bool bytewise = false;
};

const EdgeCase EdgeCases[] = {
    {0, Buffer},           {0, Buffer - 1},       {0, Buffer + 1},
    {1, Buffer},           {1, Buffer - 1},       {1, Buffer - 2},
    {Buffer - 1, 1},       {Buffer - 1, 2},       {Buffer, 1},
    {Buffer, 0},           {Buffer - 7, 20},      {100, 3 * Buffer + 5},
    {0, 2 * Buffer},       {Buffer / 2, Buffer},  {Buffer, 1, true},
    {Buffer - 1, 3, true}, {5, Buffer + 9, true},
};

// Runs every edge case into an Output of its own, which is a
// CapturedOutput or a PipeOutput; |seed| and the next give the bytes.
template <typename Output>
void expectEdgeCasesArriveWhole(std::uint32_t seed) {
  for (const EdgeCase& c : EdgeCases) {
    SCOPED_TRACE(testing::Message() << c.before << " then " << c.span
                                    << (c.bytewise ? " bytewise" : ""));
    std::string first = unrepeatingBytes(c.before, seed);
    std::string second = unrepeatingBytes(c.span, seed + 1);
    Output output;
    OutputFile& out = output.out();
    out.write(first);
    if (c.bytewise) {
      for (char byte : second) {
        out.put(byte);
      }
    } else {
      out.write(second);
    }
    out.flush();
    EXPECT_FALSE(out.failed());
    EXPECT_TRUE(output.text() == first + second);
  }
}

}  // namespace

TEST(OutputFile, SpansAroundTheBufferSizeArriveWholeInAFile) {
  expectEdgeCasesArriveWhole<CapturedOutput>(1);
}

TEST(OutputFile, SpansAroundTheBufferSizeArriveWholeThroughAPipe) {
  expectEdgeCasesArriveWhole<PipeOutput>(3);
}

TEST(OutputFile, AByteIntoAFullBufferGoesOutAfterIt) {
  std::string full = unrepeatingBytes(Buffer, 5);
  CapturedOutput output;
  output.out().write(full);
  output.out().put('!');
  EXPECT_TRUE(output.text() == full + '!');
}

TEST(OutputFile, RoomWrittenInPlaceFollowsWhatIsBuffered) {
  // A head composed in place when the buffer has less room than it needs.
  for (std::size_t before :
       {Buffer - 41, Buffer - 40, Buffer - 39, Buffer - 1, Buffer}) {
    SCOPED_TRACE(before);
    std::string first = unrepeatingBytes(before, 6);
    CapturedOutput output;
    output.out().write(first);
    char* p = output.out().reserve(40);
    std::string head = unrepeatingBytes(40, 7);
    head.copy(p, head.size());
    output.out().commit(p + head.size());
    output.out().put('\n');
    EXPECT_TRUE(output.text() == first + head + '\n');
  }
}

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
