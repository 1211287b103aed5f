// The database reader keeps the end-of-file behaviour of a stdio stream.
#include "base/input_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/command_runs.h"

using namespace std::string_literals;

// Puts short byte strings through the reader and checks, after each step, both what came back and
// the end indicator. The steps of a test share one file object, so each expectation rests on the
// position and indicator the calls before it left. The indicator is expected once a read comes up
// short, not when the last byte is taken, and a seek clears it.
TEST(InputFile, ByteReadsEndWithEndOfFileAndSetTheIndicator) {
  auto file = openBytes("\x00\xff"s);
  EXPECT_EQ(0, file->getByte());
  EXPECT_EQ(255, file->getByte());  // 0xFF is a byte, never the end.
  EXPECT_FALSE(file->atEnd());
  EXPECT_EQ(InputFile::EndOfFile, file->getByte());
  EXPECT_TRUE(file->atEnd());
  EXPECT_EQ(InputFile::EndOfFile, file->getByte());
  EXPECT_TRUE(file->atEnd());
}

TEST(InputFile, BlockReadsReturnWhatArrived) {
  auto file = openBytes("abcde");
  unsigned char bytes[8];
  EXPECT_EQ(3u, file->read(bytes, 3));
  EXPECT_EQ(2u, file->read(bytes, 2));  // Exactly the rest: not yet the end.
  EXPECT_FALSE(file->atEnd());
  EXPECT_EQ(0u, file->read(bytes, 1));
  EXPECT_TRUE(file->atEnd());

  file->seek(3);
  // Eight bytes asked for at offset 3 of 5: two arrive, and the shortfall sets the indicator.
  EXPECT_EQ(2u, file->read(bytes, 8));
  EXPECT_EQ('d', bytes[0]);
  EXPECT_TRUE(file->atEnd());
}

TEST(InputFile, SeekClearsTheIndicatorAndMayLandPastTheEnd) {
  auto file = openBytes("xyz");
  file->seek(10);
  EXPECT_FALSE(file->atEnd());
  EXPECT_EQ(InputFile::EndOfFile, file->getByte());
  EXPECT_TRUE(file->atEnd());
  file->seek(1);
  EXPECT_FALSE(file->atEnd());
  EXPECT_EQ('y', file->getByte());
  file->seek(3);
  EXPECT_EQ(InputFile::EndOfFile, file->getByte());
}

TEST(InputFile, ReadsAndSeeksAcrossMoreThanOneBuffer) {
  std::string bytes;
  for (int i = 0; i < 1 << 20; ++i) {
    // i * 7 alone repeats every 256 bytes; adding i >> 8 stretches the period to 65536, so a block
    // taken from a nearby wrong offset shows.
    bytes += static_cast<char>(i * 7 + (i >> 8));
  }
  auto file = openBytes(bytes);
  EXPECT_EQ(bytes.size(), file->size());
  // One byte more than the file holds, so that the read must stop by itself.
  std::string all(bytes.size() + 1, '\0');
  EXPECT_EQ(
      bytes.size(),
      file->read(reinterpret_cast<unsigned char*>(all.data()), all.size()));
  all.pop_back();
  EXPECT_EQ(bytes, all);
  for (std::size_t at : {900000u, 5u, 700001u, 700002u, 1048575u, 131072u}) {
    SCOPED_TRACE(at);
    file->seek(at);
    EXPECT_EQ(static_cast<unsigned char>(bytes[at]), file->getByte());
  }
}

TEST(InputFile, BufferedSpansAreConsumedOnlyOnRequest) {
  auto file = openBytes("hello");
  auto span = file->buffered();
  ASSERT_EQ(5u, span.size());
  EXPECT_EQ('h', span[0]);
  file->consume(4);
  EXPECT_EQ('o', file->getByte());
  EXPECT_TRUE(file->buffered().empty());
  EXPECT_TRUE(file->atEnd());
}

TEST(InputFile, ALimitEndsTheSpansButNotTheFile) {
  auto file = openBytes("hello");
  EXPECT_EQ(3u, file->buffered(3).size());
  EXPECT_EQ('h', file->peekByte(3));
  file->consume(3);
  // The limit is an offset in the file, not a count: at position 3 a limit of 3 leaves nothing.
  EXPECT_TRUE(file->buffered(3).empty());
  EXPECT_EQ(InputFile::EndOfFile, file->peekByte(3));
  EXPECT_FALSE(file->atEnd());
  EXPECT_EQ('l', file->peekByte());
  EXPECT_EQ('l', file->getByte());
}
