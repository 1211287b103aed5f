// The number readers.
#include "pdb/field_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error_message.h"
#include "tests/support/command_runs.h"

using namespace std::string_literals;

// Pins down the number readers on small in-memory files. The high byte comes first, so 12 34 reads
// as 0x1234, or 4660, and values with the top bit set stay positive. A number cut by the end
// raises, and its bytes are consumed; seeking back makes them readable again.
TEST(FieldReaders, NumbersAreBigEndian) {
  EXPECT_EQ(4660, readWord(*openBytes("\x12\x34"s)));
  EXPECT_EQ(65535, readWord(*openBytes("\xff\xff"s)));
  EXPECT_EQ(258u, readLong(*openBytes("\x00\x00\x01\x02"s)));
  EXPECT_EQ(0x80000000u, readLong(*openBytes("\x80\x00\x00\x00"s)));
  EXPECT_EQ(255, readByte(*openBytes("\xff"s)));
}

TEST(FieldReaders, AShortNumberRaisesAndStaysConsumed) {
  auto file = openBytes("\x07"s);
  EXPECT_THROW(readWord(*file), UnexpectedEOF);
  file->seek(0);
  EXPECT_EQ(7, readByte(*file));
  EXPECT_THROW(readByte(*file), UnexpectedEOF);

  auto three = openBytes("abc");
  EXPECT_THROW(readLong(*three), UnexpectedEOF);
  EXPECT_EQ(InputFile::EndOfFile, three->getByte());
}

TEST(FieldReaders, WordAndLongRaiseAtOnceAfterTheEndWasMet) {
  auto file = openBytes("\x01\x02\x03\x05");
  file->seek(1);
  // Reading on to the end is what sets the state asserted next.
  while (file->getByte() != InputFile::EndOfFile) {
  }
  ASSERT_TRUE(file->atEnd());
  EXPECT_THROW(readWord(*file), UnexpectedEOF);
  EXPECT_THROW(readLong(*file), UnexpectedEOF);
  file->seek(0);
  EXPECT_EQ(0x01020305u, readLong(*file));
}
