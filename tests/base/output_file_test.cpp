// The writer at the edges of its buffer, into a file and through a pipe,
// on every platform; output_file_linux_test.cpp has what only Linux can
// make happen.
#include "base/output_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "base/platform.h"
#include "tests/support/captured_output.h"
#include "tests/support/test_platform.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::size_t Buffer = OutputFile::BufferSize;

// What one writes through a pipe, read on a thread of its own while it
// writes: a pipe holds less than a buffer.
class PipeOutput {
 public:
  PipeOutput() : ends_(makePipe()) {
    reader_ =
        std::thread([this] { text_ = readAll(static_cast<int>(ends_.read)); });
    out_ = std::make_unique<OutputFile>(WrittenFile(ends_.write), false);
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
    closeHandle(ends_.write);
    reader_.join();
    closeHandle(ends_.read);
    return text_;
  }

 private:
  PipeEnds ends_;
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
