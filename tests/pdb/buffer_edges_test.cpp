// The readers and copiers where their fast paths end: texts whose
// terminator falls on every byte of a scanned word, and numbers and texts
// that straddle the reader's block boundaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/error_message.h"
#include "base/input_file.h"
#include "pdb/field_readers.h"
#include "pdb/record_layouts.h"
#include "tests/support/captured_output.h"
#include "tests/support/command_runs.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {

constexpr std::size_t Block = InputFile::BufferSize;

using Copier = int (*)(InputFile&, OutputFile&, std::uint64_t);

struct Stop {
  const char* name;
  Copier copier;
  char terminator;
  std::string written;  // What follows the text before the terminator.
  int result;
};

}  // namespace

TEST(BufferEdges, EveryTextLengthStopsAtItsTerminator) {
  const Stop stops[] = {
      {"string at nul", copyString, '\0', "", 0},
      {"line at newline", copyLine, '\n', "", '\n'},
      {"line at nul", copyLine, '\0', "", 0},
      {"primary at separator", copyPrimary, '\x01', "", 0},
      {"primary at nul", copyPrimary, '\0', "", 0},
  };
  for (const Stop& stop : stops) {
    for (std::size_t length = 0; length <= 80; ++length) {
      SCOPED_TRACE(testing::Message() << stop.name << ", " << length);
      std::string text =
          unrepeatingText(length, static_cast<std::uint32_t>(length));
      // After the separator, the reading that copyPrimary drops.
      std::string bytes = text + stop.terminator + "rd\0z"s;
      auto file = openBytes(bytes);
      CapturedOutput output;
      EXPECT_EQ(stop.result,
                stop.copier(*file, output.out(), InputFile::NoLimit));
      EXPECT_EQ(text + stop.written, output.text());
      int next = stop.terminator == '\x01' ? 'z' : 'r';
      EXPECT_EQ(next, file->getByte());
    }
  }
}

TEST(BufferEdges, EveryTextEndCutsTheTextThere) {
  std::string text = unrepeatingText(40, 9);
  auto file = openBytes(text + '\0');
  for (std::size_t end = 0; end <= text.size(); ++end) {
    SCOPED_TRACE(end);
    file->seek(0);
    CapturedOutput output;
    EXPECT_EQ(InputFile::EndOfFile, copyLine(*file, output.out(), end));
    EXPECT_EQ(text.substr(0, end), output.text());
    int next = end < text.size() ? static_cast<unsigned char>(text[end]) : 0;
    EXPECT_EQ(next, file->getByte());
  }
}

TEST(BufferEdges, NumbersStraddlingABlockBoundaryReadWhole) {
  // Longs, words and bytes from every offset around each of two boundaries,
  // read in sequence so that the buffered path runs up to the boundary and
  // the general read takes the number that crosses it.
  std::string bytes = unrepeatingText(3 * Block, 11);
  auto file = openBytes(bytes);
  auto byteAt = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
  };
  auto longAt = [&](std::size_t at) {
    return byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 |
           byteAt(at + 3);
  };
  for (std::size_t boundary : {Block, 2 * Block}) {
    for (std::size_t start = boundary - 12; start < boundary; ++start) {
      SCOPED_TRACE(testing::Message() << boundary << " - " << boundary - start);
      file->seek(start - 64);
      file->getByte();  // Fills the buffer up to the boundary.
      file->seek(start);
      EXPECT_EQ(longAt(start), readLong(*file));
      EXPECT_EQ(longAt(start + 4) >> 16, readWord(*file));
      EXPECT_EQ(byteAt(start + 6), readByte(*file));
      CapturedOutput output;
      StreamReader record(*file, output.out());
      AddressHead head = readAddressHead(record);
      EXPECT_EQ(longAt(start + 7), head.phoneLabels);
      EXPECT_EQ(longAt(start + 11), head.fieldFlags);
      EXPECT_EQ(byteAt(start + 16), readByte(*file));
    }
  }
}

TEST(BufferEdges, ANumberCutByTheEndJustPastABlockBoundaryRaises) {
  const struct {
    std::size_t pastBoundary;  // The file's size beyond the boundary.
    std::size_t before;        // Where the long begins before it.
    bool whole;
  } cases[] = {{1, 1, false}, {2, 1, false}, {3, 1, true},
               {1, 3, true},  {0, 3, false}, {0, 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pastBoundary << ", " << c.before);
    auto file = openBytes(unrepeatingText(Block + c.pastBoundary, 13));
    file->seek(Block - c.before - 8);
    readLong(*file);  // Fills the buffer up to the boundary.
    file->seek(Block - c.before);
    if (c.whole) {
      EXPECT_NO_THROW(readLong(*file));
    } else {
      EXPECT_THROW(readLong(*file), UnexpectedEOF);
    }
  }
}

TEST(BufferEdges, TextsCrossingABlockBoundaryCopyWhole) {
  std::string bytes = unrepeatingText(2 * Block + 100, 17);
  for (std::size_t end = Block - 20; end <= Block + 20; ++end) {
    SCOPED_TRACE(end);
    std::string cut = bytes;
    cut[end] = '\n';
    auto file = openBytes(cut);
    std::size_t start = Block - 24;
    file->seek(start);
    CapturedOutput output;
    EXPECT_EQ('\n', copyLine(*file, output.out()));
    EXPECT_EQ(cut.substr(start, end - start), output.text());
    EXPECT_EQ(static_cast<unsigned char>(cut[end + 1]), file->getByte());
  }
}
