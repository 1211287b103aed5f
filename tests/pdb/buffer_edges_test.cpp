// The readers and copiers where their fast paths end: texts whose
// terminator falls on every byte of a scanned word, and numbers and texts
// that straddle the reader's block boundaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/error_message.h"
#include "base/fence.h"
#include "base/input_file.h"
#include "base/page_buffer.h"
#include "pdb/field_readers.h"
#include "pdb/record_layouts.h"
#include "pdb/record_readers.h"
#include "tests/support/captured_output.h"
#include "tests/support/command_runs.h"
#include "tests/support/record_reading.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {

// What a copy did: its result, what it wrote, and the byte after what it
// consumed.
struct Copied {
  int result;
  std::string written;
  int next;
  bool operator==(const Copied&) const = default;
};

void PrintTo(const Copied& copied, std::ostream* out) {
  *out << copied.result << ", \"" << copied.written << "\", " << copied.next;
}

Copied copyThroughStream(const Copier& copier, const std::string& bytes) {
  auto file = openBytes(bytes);
  CapturedOutput output;
  StreamReader record(*file, output.out());
  int result = copier.overStream(record);
  return {result, output.text(), file->getByte()};
}

// The record |bytes| in memory of its own, with the slack and the fence
// after it that the window's reader needs, as in the reader's buffer.
Copied copyThroughWindow(const Copier& copier, const std::string& bytes) {
  std::vector<unsigned char> memory(bytes.begin(), bytes.end());
  memory.resize(bytes.size() + WordSlack + Fence::Size);
  std::vector<char> out(bytes.size() + WordSlack);
  WindowReader record(memory.data(), bytes.size(), out.data());
  int result = copier.overWindow(record);
  return {result, std::string(out.data(), record.written()), record.peekByte()};
}

}  // namespace

TEST(BufferEdges, EveryTextLengthStopsAtItsTerminatorInEitherReader) {
  const struct {
    const char* name;
    Copier copier;
    char terminator;
    int result;
  } stops[] = {
      {"string at nul", CopyString, '\0', 0},
      {"line at newline", CopyLine, '\n', '\n'},
      {"line at nul", CopyLine, '\0', 0},
      {"primary at separator", CopyPrimary, '\x01', 0},
      {"primary at nul", CopyPrimary, '\0', 0},
  };
  const struct {
    const char* name;
    Copied (*copy)(const Copier&, const std::string&);
  } readers[] = {{"stream", copyThroughStream}, {"window", copyThroughWindow}};
  for (const auto& reader : readers) {
    for (const auto& stop : stops) {
      for (std::size_t length = 0; length <= 80; ++length) {
        SCOPED_TRACE(testing::Message()
                     << reader.name << ", " << stop.name << ", " << length);
        std::string text =
            unrepeatingText(length, static_cast<std::uint32_t>(length));
        // After the separator, the reading that copyPrimary drops.
        std::string bytes = text + stop.terminator + "rd\0z"s;
        int next = stop.terminator == '\x01' ? 'z' : 'r';
        EXPECT_EQ((Copied{stop.result, text, next}),
                  reader.copy(stop.copier, bytes));
      }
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
    StreamReader record(*file, output.out(), end);
    EXPECT_EQ(InputFile::EndOfFile, copyLine(record));
    EXPECT_EQ(text.substr(0, end), output.text());
    int next = end < text.size() ? static_cast<unsigned char>(text[end]) : 0;
    EXPECT_EQ(next, file->getByte());
  }
}

TEST(BufferEdges, NumbersStraddlingABlockBoundaryReadWhole) {
  // Longs, words and bytes from every offset around each of two boundaries,
  // read in sequence so that the buffered path runs up to the boundary and
  // the general read takes the number that crosses it.
  std::string bytes = unrepeatingText(3 * ReaderBlock, 11);
  auto file = openBytes(bytes);
  auto byteAt = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
  };
  auto longAt = [&](std::size_t at) {
    return byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 |
           byteAt(at + 3);
  };
  for (std::size_t boundary : {ReaderBlock, 2 * ReaderBlock}) {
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
    auto file = openBytes(unrepeatingText(ReaderBlock + c.pastBoundary, 13));
    file->seek(ReaderBlock - c.before - 8);
    readLong(*file);  // Fills the buffer up to the boundary.
    file->seek(ReaderBlock - c.before);
    if (c.whole) {
      EXPECT_NO_THROW(readLong(*file));
    } else {
      EXPECT_THROW(readLong(*file), UnexpectedEOF);
    }
  }
}

TEST(BufferEdges, TextsCrossingABlockBoundaryCopyWhole) {
  std::string bytes = unrepeatingText(2 * ReaderBlock + 100, 17);
  for (std::size_t end = ReaderBlock - 20; end <= ReaderBlock + 20; ++end) {
    SCOPED_TRACE(end);
    std::string cut = bytes;
    cut[end] = '\n';
    auto file = openBytes(cut);
    std::size_t start = ReaderBlock - 24;
    file->seek(start);
    CapturedOutput output;
    StreamReader record(*file, output.out());
    EXPECT_EQ('\n', copyLine(record));
    EXPECT_EQ(cut.substr(start, end - start), output.text());
    EXPECT_EQ(static_cast<unsigned char>(cut[end + 1]), file->getByte());
  }
}
