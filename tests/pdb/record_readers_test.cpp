// The copiers over the stream's reader; buffer_edges_test.cpp runs them
// over both readers where the fast paths end.
#include "pdb/record_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/captured_output.h"
#include "tests/support/command_runs.h"
#include "tests/support/record_reading.h"

using namespace std::string_literals;

namespace {

// Runs each copier over a file held in memory and checks three things together: the text written,
// the result returned, and the byte at which the file is left. The last matters because records
// are read piece by piece, and a copier that stops one byte off would spoil whatever is read next.
// A table covers the terminators and the text end; a separate long text covers output far larger
// than the small cases.
struct CopyCase {
  const char* name;
  Copier copier;
  std::string bytes;
  std::string written;
  // What ended the copy: 0 for a NUL, the newline for a line, or EndOfFile. CopyPrimary gives 0
  // even when its text stops at the separator, since it reads on to the NUL.
  int result;
  int next;  // The byte read after the copy.
  // An offset in the file at which texts end. With "ab\0" and an end of 2, the NUL at offset 2
  // lies outside: the result is EndOfFile and the NUL is still unread. An end of 3 takes it in.
  std::uint64_t textEnd = InputFile::NoLimit;
};

}  // namespace

TEST(RecordReaders, CopiersStopAtTheirTerminators) {
  const int End = InputFile::EndOfFile;
  // Literals are split after \x01 because a hex escape takes in every hex digit that follows:
  // "\x01b" would be the single byte 0x1b. CopyWithReading writes a P for the first separator and
  // keeps later ones as they are.
  const CopyCase cases[] = {
      {"string", CopyString, "abc\0def"s, "abc", 0, 'd'},
      {"string keeps 01", CopyString,
       "a\x01"
       "b\0"s,
       "a\x01"
       "b",
       0, End},
      {"string to end", CopyString, "abc", "abc", End, End},
      {"string empty", CopyString, "\0x"s, "", 0, 'x'},
      {"primary", CopyPrimary,
       "ab\x01"
       "cd\0z"s,
       "ab", 0, 'z'},
      {"primary reading only", CopyPrimary, "\x01xy\0"s, "", 0, End},
      {"primary two separators", CopyPrimary,
       "a\x01"
       "b\x01"
       "c\0z"s,
       "a", 0, 'z'},
      {"primary cut in reading", CopyPrimary,
       "ab\x01"
       "cd",
       "ab", End, End},
      {"primary empty", CopyPrimary, "\0x"s, "", 0, 'x'},
      {"reading", CopyWithReading,
       "ab\x01"
       "cd\0z"s,
       "abPcd", 0, 'z'},
      {"no reading", CopyWithReading, "ab\0z"s, "ab", 0, 'z'},
      {"reading keeps later 01", CopyWithReading,
       "ab\x01"
       "c\x01"
       "d\0"s,
       "abPc\x01"
       "d",
       0, End},
      {"reading cut", CopyWithReading,
       "ab\x01"
       "cd",
       "abPcd", End, End},
      {"reading empty", CopyWithReading, "\0x"s, "", 0, 'x'},
      {"line", CopyLine, "l1\nl2\0"s, "l1", '\n', 'l'},
      {"line ends at nul", CopyLine, "l1\0l2"s, "l1", 0, 'l'},
      {"line keeps 01", CopyLine, "a\x01\n"s, "a\x01", '\n', End},
      {"line to end", CopyLine, "abc", "abc", End, End},
      {"line empty", CopyLine, "\0x"s, "", 0, 'x'},
      {"0xff is a byte", CopyString, "\xff\xff\0"s, "\xff\xff", 0, End},
      // The text end acts as the end of the file, for texts only.
      {"string to text end", CopyString, "abcd\0"s, "ab", End, 'c', 2},
      {"nul at text end", CopyString, "ab\0"s, "ab", End, 0, 2},
      {"nul before text end", CopyString, "ab\0c"s, "ab", 0, 'c', 3},
      {"reading to text end", CopyWithReading,
       "a\x01"
       "bc\0"s,
       "aPb", End, 'c', 3},
      {"line to text end", CopyLine, "ab\ncd"s, "a", End, 'b', 1},
      {"primary at text end", CopyPrimary, "ab"s, "", End, 'a', 0},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = openBytes(c.bytes);
    CapturedOutput output;
    StreamReader record(*file, output.out(), c.textEnd);
    EXPECT_EQ(c.result, c.copier.overStream(record));
    EXPECT_EQ(c.written, output.text());
    // This reads from the file and not through the record, so the text end does not hold it back.
    EXPECT_EQ(c.next, file->getByte());
  }
}

TEST(RecordReaders, ALongTextCopiesWholeAcrossBuffers) {
  std::string text;
  // The running number makes every line different, so a block lost, repeated or swapped changes
  // the result. The newlines and the bytes above 0x7f must pass through a copier that stops only
  // at a NUL.
  for (int i = 0; text.size() < 3'000'000; ++i) {
    text += "line " + std::to_string(i) + " \x82\xa0\n";
  }
  auto file = openBytes(text + '\0' + "after");
  CapturedOutput output;
  StreamReader record(*file, output.out());
  EXPECT_EQ(0, copyString(record));
  EXPECT_EQ(text, output.text());
  EXPECT_EQ('a', file->getByte());
}
