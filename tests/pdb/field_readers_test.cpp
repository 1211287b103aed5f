// The number readers and the text copiers.
#include "pdb/field_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "base/error_message.h"
#include "base/output_file.h"
#include "tests/support/captured_output.h"
#include "tests/support/command_runs.h"

using namespace std::string_literals;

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
  skipString(*file);  // Runs to the end of the file.
  ASSERT_TRUE(file->atEnd());
  EXPECT_THROW(readWord(*file), UnexpectedEOF);
  EXPECT_THROW(readLong(*file), UnexpectedEOF);
  file->seek(0);
  EXPECT_EQ(0x01020305u, readLong(*file));
}

namespace {

using Copier = int (*)(InputFile&, OutputFile&, std::uint64_t);

int withReading(InputFile& file, OutputFile& out, std::uint64_t textEnd) {
  return copyWithReading(file, "P", out, textEnd);
}

struct CopyCase {
  const char* name;
  Copier copier;
  std::string bytes;
  std::string written;
  int result;
  int next;  // The byte read after the copy.
  std::uint64_t textEnd = InputFile::NoLimit;
};

}  // namespace

TEST(FieldReaders, CopiersStopAtTheirTerminators) {
  const int End = InputFile::EndOfFile;
  const CopyCase cases[] = {
      {"string", copyString, "abc\0def"s, "abc", 0, 'd'},
      {"string keeps 01", copyString,
       "a\x01"
       "b\0"s,
       "a\x01"
       "b",
       0, End},
      {"string to end", copyString, "abc", "abc", End, End},
      {"string empty", copyString, "\0x"s, "", 0, 'x'},
      {"primary", copyPrimary,
       "ab\x01"
       "cd\0z"s,
       "ab", 0, 'z'},
      {"primary reading only", copyPrimary, "\x01xy\0"s, "", 0, End},
      {"primary two separators", copyPrimary,
       "a\x01"
       "b\x01"
       "c\0z"s,
       "a", 0, 'z'},
      {"primary cut in reading", copyPrimary,
       "ab\x01"
       "cd",
       "ab", End, End},
      {"primary empty", copyPrimary, "\0x"s, "", 0, 'x'},
      {"reading", withReading,
       "ab\x01"
       "cd\0z"s,
       "abPcd", 0, 'z'},
      {"no reading", withReading, "ab\0z"s, "ab", 0, 'z'},
      {"reading keeps later 01", withReading,
       "ab\x01"
       "c\x01"
       "d\0"s,
       "abPc\x01"
       "d",
       0, End},
      {"reading cut", withReading,
       "ab\x01"
       "cd",
       "abPcd", End, End},
      {"reading empty", withReading, "\0x"s, "", 0, 'x'},
      {"line", copyLine, "l1\nl2\0"s, "l1", '\n', 'l'},
      {"line ends at nul", copyLine, "l1\0l2"s, "l1", 0, 'l'},
      {"line keeps 01", copyLine, "a\x01\n"s, "a\x01", '\n', End},
      {"line to end", copyLine, "abc", "abc", End, End},
      {"line empty", copyLine, "\0x"s, "", 0, 'x'},
      {"0xff is a byte", copyString, "\xff\xff\0"s, "\xff\xff", 0, End},
      // The text end acts as the end of the file, for texts only.
      {"string to text end", copyString, "abcd\0"s, "ab", End, 'c', 2},
      {"nul at text end", copyString, "ab\0"s, "ab", End, 0, 2},
      {"nul before text end", copyString, "ab\0c"s, "ab", 0, 'c', 3},
      {"reading to text end", withReading,
       "a\x01"
       "bc\0"s,
       "aPb", End, 'c', 3},
      {"line to text end", copyLine, "ab\ncd"s, "a", End, 'b', 1},
      {"primary at text end", copyPrimary, "ab"s, "", End, 'a', 0},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = openBytes(c.bytes);
    CapturedOutput output;
    EXPECT_EQ(c.result, c.copier(*file, output.out(), c.textEnd));
    EXPECT_EQ(c.written, output.text());
    EXPECT_EQ(c.next, file->getByte());
  }
}

TEST(FieldReaders, ALongTextCopiesWholeAcrossBuffers) {
  std::string text;
  for (int i = 0; text.size() < 3'000'000; ++i) {
    text += "line " + std::to_string(i) + " \x82\xa0\n";
  }
  auto file = openBytes(text + '\0' + "after");
  CapturedOutput output;
  EXPECT_EQ(0, copyString(*file, output.out()));
  EXPECT_EQ(text, output.text());
  EXPECT_EQ('a', file->getByte());
}
