// The listing, line by line.
#include "commands/list_records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "base/input_file.h"
#include "base/output_file.h"
#include "tests/support/command_runs.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdb_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {

// Builds databases in memory, lists them and compares the whole output and the error text with the
// lines expected. The first tests cover the parts of a line: the head, then the summary that each
// kind of database gives. The next ones cut records and headers short to see how much is written
// before the error. The last ones lay several index entries over the same data, to check where
// each record's text ends. Most go through listBytes; one listing goes through a pipe to see its
// separate writes, and some are repeated with the built binary.
const std::vector<std::string> Labels = {"Unfiled", "Business", "Personal"};
using fixtures::EOFMessage;
using namespace pdb_layout;

// Passing {} for |labels| makes a database without categories, whose lines show "()"; many tests
// do so to keep the expected heads short.
std::string database(const char* name, std::vector<PdbRecord> records,
                     std::vector<std::string> labels = Labels) {
  return buildPdb({name, std::move(labels), std::move(records)});
}

}  // namespace

TEST(ListRecords, TheWorkedExamplesListAsDocumented) {
  for (const fixtures::WorkedExample& example : fixtures::workedExamples()) {
    SCOPED_TRACE(example.fileName);
    // A CommandResult made from the listing alone has an empty error text, so this also checks
    // that nothing was reported.
    EXPECT_EQ(CommandResult{example.listing}, listBytes(example.bytes));
  }
  // A reading is left out of the summary.
  EXPECT_EQ(CommandResult{"D--S 0013aa (Personal) Example Entry\n"},
            listBytes(database(
                "AddressDB",
                {{0x92, 0x13aa,
                  addressData(0, 3, {"Example\x01reading", "Entry"})}})));
}

// The host shows each line as it arrives: through a pipe in packet mode,
// where each write is a read of its own, every line is one.
TEST(ListRecords, EachLineGoesOutInAWriteOfItsOwn) {
  for (const PdbDatabase& database :
       {fixtures::builtMemos(), fixtures::builtToDos(),
        fixtures::builtAddresses()}) {
    SCOPED_TRACE(database.name);
    const std::string bytes = buildPdb(database);
    std::vector<std::string> lines;
    const std::string listing = listBytes(bytes).out;
    for (std::size_t start = 0; start < listing.size();) {
      std::size_t end = listing.find('\n', start) + 1;
      lines.push_back(listing.substr(start, end - start));
      start = end;
    }
    ASSERT_GT(lines.size(), 2u);
    int fds[2];
    ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC | O_DIRECT));
    std::vector<std::string> reads;
    std::thread reader([&] {
      // A read shorter than its packet would lose the rest.
      std::vector<char> packet(1 << 16);
      ssize_t n;
      while ((n = ::read(fds[0], packet.data(), packet.size())) > 0) {
        reads.emplace_back(packet.data(), static_cast<std::size_t>(n));
      }
    });
    {
      auto file = openBytes(bytes);
      const WrittenFile pipe(FileHandle{fds[1]});
      OutputFile out(pipe, false);
      listRecords(*file, out);
    }
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(lines, reads);
  }
}

// The attribute byte holds the marks in its high four bits, D, X, B and S from the top, and the
// category's index in its low four. 0x53 has the bits of X and S and index 3, whose label is empty
// here.
TEST(ListRecords, TheHeadShowsMarksIDAndTheAlignedCategory) {
  std::vector<std::string> labels(16);
  labels[0] = "A";
  // The longest label sets the width for all lines: at 15 bytes it makes "A" take 14 blanks before
  // it and an empty label 15.
  labels[15] = "Fifteen-bytes-x";
  std::string bytes = database("MemoDB",
                               {{0xff, 0xabcdef, memoData("all")},
                                {0x00, 0, memoData("none")},
                                {0x53, 0x10, memoData("some")}},
                               labels);
  EXPECT_EQ(CommandResult{"DXBS abcdef (Fifteen-bytes-x) all\n"
                          "---- 000000 (              A) none\n"
                          "-X-S 000010 (               ) some\n"},
            listBytes(bytes));

  EXPECT_EQ(CommandResult{"---- 000001 () m\n"},
            listBytes(database("MemoDB", {{0, 1, memoData("m")}}, {})));

  // A slot of 16 bytes with no NUL is a 16-byte label, never more.
  labels[3] = "Sixteen-bytes-xy";
  EXPECT_EQ(CommandResult{"---- 000001 (Sixteen-bytes-xy) m\n"},
            listBytes(database("MemoDB", {{0x03, 1, memoData("m")}}, labels)));
}

TEST(ListRecords, MemoSummaryIsTheFirstLine) {
  const struct {
    std::string text;
    // Memos have no readings: the 0x01 in the last case is ordinary text and stays in the summary.
    std::string summary;
  } cases[] = {
      {"one\ntwo", "one"},
      {"\nsecond", ""},
      {"", ""},
      {"\x93\xfa\x96\x7b\x8c\xea", "\x93\xfa\x96\x7b\x8c\xea"},
      {"a\x01"
       "b",
       "a\x01"
       "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CommandResult{"---- 000001 () " + c.summary + "\n"},
              listBytes(database("MemoDB", {{0, 1, memoData(c.text)}}, {})));
  }
}

// The priority byte holds the done mark in its high bit and the number in the other seven: 0x85 is
// done with priority 5, 0xff is done with 127. Months are padded to two columns, days are not. The
// last three records are cut in the description, after its first line or just before the note, and
// none of them may fail or show [Note].
TEST(ListRecords, AToDoShowsDueDateStatusPriorityFirstLineAndNote) {
  const struct {
    std::string data;
    std::string summary;
  } cases[] = {
      {toDoData(dueDate(2004, 12, 5), 0x85, "d", ""), "2004/12/5 [x] 5 d"},
      {toDoData(0, 1, "d", ""), "1904/ 0/0 [ ] 1 d"},
      {toDoData(dueDate(2031, 10, 31), 0, "d", "n"),
       "2031/10/31 [ ] 0 d [Note]"},
      {toDoData(0xFFFF, 0xff, "", ""), "           [x] 127 "},
      {toDoData(0xFFFF, 1, "one\ntwo", ""), "           [ ] 1 one"},
      {toDoData(0xFFFF, 1, "one\n", "n"), "           [ ] 1 one [Note]"},
      {word(0xFFFF) + "\x01"
                      "cut",
       "           [ ] 1 cut"},
      {word(0xFFFF) + "\x01"
                      "one\ntw",
       "           [ ] 1 one"},
      {word(0xFFFF) + "\x01"
                      "one\0"s,
       "           [ ] 1 one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(CommandResult{"---- 000001 () " + c.summary + "\n"},
              listBytes(database("ToDoDB", {{0, 1, c.data}}, {})));
  }
}

// The mask tells which texts are stored, and the summary takes the first two of those, whichever
// fields they are: bits 0 and 18 give the family name and the note. When only one bit is set, the
// bytes after that text are not taken for a second one.
TEST(ListRecords, AddressSummaryIsTheFirstTwoStoredTexts) {
  const struct {
    std::string data;
    std::string summary;
  } cases[] = {
      {addressData(0, 3,
                   {"Family\x01"
                    "reading",
                    "Given\x01"
                    "r"}),
       "Family Given"},
      {addressData(0, 1u << 0 | 1u << 18, {"Family", "Note\x01r"}),
       "Family Note"},
      {addressData(0, 0x7FFFF, {"a", "b", "c"}), "a b"},
      // Fewer than two stored texts: nothing is read past the record.
      {addressData(0, 0, {}) + "next", ""},
      {addressData(0, 1u << 2,
                   {"\x01"
                    "Company"}) +
           "next\0"s,
       ""},
      {addressData(0, 1u << 2, {"Company"}) + "next\0"s, "Company"},
      {addressData(0, 3, {}) + "cut", "cut"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(CommandResult{"---- 000001 () " + c.summary + "\n"},
              listBytes(database("AddressDB", {{0, 1, c.data}}, {})));
  }
}

TEST(ListRecords, RecordsWithoutDataShowAnEmptySummary) {
  for (const char* name : {"MemoDB", "ToDoDB", "AddressDB"}) {
    SCOPED_TRACE(name);
    PdbDatabase db{name, {}, {}};
    std::string memo = memoData("x");
    // The one whole record, in the layout that the database's name calls for.
    std::string record = std::string(name) == "MemoDB" ? memo
                         : std::string(name) == "ToDoDB"
                             ? toDoData(0xFFFF, 1, "x", "")
                             : addressData(0, 1, {"x"});
    // The place of the first data depends on the number of index entries, so it is asked for with
    // four empty records, as many as |db| gets.
    std::size_t start = firstRecordOffset({name, {}, {{}, {}, {}, {}}});
    // Only record 2 has bytes. Record 1 is empty and so shares its offset, and record 4 starts
    // where those bytes end, which is the end of the file.
    db.records = {
        {0, 1, ""},  // Same offset as the next.
        {0, 2, record},
        {0, 3, "", 0xFFFFFFu},  // Past the end.
        {0x80, 4, "", static_cast<std::uint32_t>(start + record.size())}};
    CommandResult result = listBytes(buildPdb(db));
    EXPECT_EQ("", result.error);
    // Stops at the head of record 2, since its summary differs between the three databases.
    EXPECT_EQ(0u, result.out.find("---- 000001 () \n---- 000002 () "));
    EXPECT_NE(std::string::npos,
              result.out.find("\n---- 000003 () \nD--- 000004 () \n"));
  }
}

// Under the widest label, a record without data and records whose texts
// run to their last byte, each followed by bytes with no terminator for a
// while: in builds with AddressSanitizer, a summary that read on past its
// record's slack, or a line that wrote past the room it took, fails here.
TEST(ListRecords, NoLineReachesPastItsRecordOrItsRoom) {
  const std::vector<std::string> widest = {"Sixteen-bytes-xy"};
  const std::string head = "---- 00000a (Sixteen-bytes-xy) ";
  const std::string nextHead = "---- 00000b (Sixteen-bytes-xy) ";
  const std::string noData = "---- 000009 (Sixteen-bytes-xy) \n";
  // No due date and priority 1, the three bytes that come before a description.
  const std::string toDoHead = "\xff\xff\x01"s;
  // Nine bytes come before the texts. The mask in the second four is 3, so two texts are
  // announced, but the record ends inside the first one's reading.
  const std::string addressHead = "\0\0\0\0\0\0\0\x03\0"s;
  const struct {
    const char* name;
    std::string record;
    // The leading A bytes fill the fixed fields. In a to-do, 0x4141 splits into year 32, month 10
    // and day 1, thus 1936/10/1, and the priority 0x41 is 65. In an address, the mask 0x41414141
    // announces more texts than one, so the line ends with the blank before an empty second text.
    std::string next;
    std::string listing;
  } cases[] = {
      {"MemoDB", "a memo cut", "and the next memo goes on\0"s,
       head + "a memo cut\n" + nextHead + "and the next memo goes on\n"},
      {"ToDoDB", toDoHead + "first\nand the rest, cut",
       "AAAthe next description\0\0"s,
       head + "           [ ] 1 first\n" + nextHead +
           "1936/10/1 [ ] 65 the next description\n"},
      {"AddressDB", addressHead + "first\x01its reading, cut",
       "AAAAAAAAAthe next card\0"s,
       head + "first\n" + nextHead + "the next card \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = database(
        c.name, {{0, 9, ""}, {0, 0xa, c.record}, {0, 0xb, c.next}}, widest);
    EXPECT_EQ(CommandResult{noData + c.listing}, listBytes(bytes));
  }
}

TEST(ListRecords, ARecordNearlyAsLongAsTheWindowListsWhole) {
  // A memo of one line that fills the reader's second block but for the
  // short one before it: read whole in the window, it is too long for the
  // room that the output's buffer has beside a line's head, and goes
  // through the stream instead. Under the sanitizer the buffer's end is
  // fenced. The first memo, one line as long as the first block, has the
  // stream read that block to its end, so that the next read takes the
  // whole second block.
  constexpr std::size_t Block = InputFile::BufferSize;
  for (std::size_t size : {Block - 8, Block - 9, Block - 16}) {
    SCOPED_TRACE(size);
    PdbDatabase memos{"MemoDB",
                      Labels,
                      {{0, 1, ""},
                       {0, 2, "a\0......"s},
                       {0, 3, std::string(size - 1, 'm') + '\0'},
                       {0, 4, "end\0"s}}};
    const std::string first(Block - firstRecordOffset(memos) - 1, 'f');
    memos.records[0].data = first + '\0';
    const std::string head = "---- 00000";
    EXPECT_EQ(CommandResult{head + "1 ( Unfiled) " + first + "\n" + head +
                            "2 ( Unfiled) a\n" + head + "3 ( Unfiled) " +
                            std::string(size - 1, 'm') + "\n" + head +
                            "4 ( Unfiled) end\n"},
              listBytes(buildPdb(memos)));
  }
}

TEST(ListRecords, AFailurePartWayLeavesTheBegunLine) {
  std::string good = toDoData(0xFFFF, 1, "ok", "");
  std::vector<PdbRecord> records = {{0, 1, good}, {0, 2, good}, {0, 3, good}};
  std::string bytes = database("ToDoDB", records, {});
  std::string lines =
      "---- 000001 ()            [ ] 1 ok\n"
      "---- 000002 ()            [ ] 1 ok\n"
      "---- 000003 ()            [ ] 1 ok\n";
  // The same records list without an error, so the failure below comes from the fourth one alone.
  ASSERT_EQ(CommandResult{lines}, listBytes(bytes));

  // The fourth record's offset lies in the last byte: the due date is cut.
  PdbDatabase cut{"ToDoDB", {}, records};
  // A fourth index entry takes 8 bytes and moves all data by as much. The new file is thus
  // bytes.size() + 8 long, and one less is the offset of its last byte.
  cut.records.push_back(
      {0, 4, "", static_cast<std::uint32_t>(bytes.size() + 8 - 1)});
  std::string fourth = buildPdb(cut);
  EXPECT_EQ((CommandResult{"---- 000001 ()            [ ] 1 ok\n"
                           "---- 000002 ()            [ ] 1 ok\n"
                           "---- 000003 ()            [ ] 1 ok\n"
                           "---- 000004 () ",
                           EOFMessage}),
            listBytes(fourth));

  // Cut after the due date: no priority to show.
  std::string atPriority =
      database("ToDoDB", {{0, 1, good}, {0, 2, word(dueDate(2020, 1, 2))}}, {});
  EXPECT_EQ((CommandResult{"---- 000001 ()            [ ] 1 ok\n"
                           "---- 000002 () 2020/ 1/2 ",
                           EOFMessage}),
            listBytes(atPriority));
  // An absent date is also put out before the priority is read: its blanks are in the output when
  // the error comes.
  std::string blankAtPriority = database("ToDoDB", {{0, 1, word(0xFFFF)}}, {});
  EXPECT_EQ((CommandResult{"---- 000001 ()            ", EOFMessage}),
            listBytes(blankAtPriority));

  // Four bytes are all there is, so the data ends before the mask and nothing follows the head.
  std::string address = database("AddressDB", {{0, 1, longWord(0)}}, {});
  EXPECT_EQ((CommandResult{"---- 000001 () ", EOFMessage}), listBytes(address));
}

TEST(ListRecords, HeaderFailuresWriteNothing) {
  std::string empty = database("MemoDB", {}, {});
  EXPECT_EQ(CommandResult{}, listBytes(empty));
  // The header, the gap, the renamed-categories word and the labels.
  const std::size_t labelsEnd = entryOffset(0) + LabelBlockSize;
  // Cut right after the labels, the file still has all that an empty database needs; one byte less
  // is an error.
  EXPECT_EQ(CommandResult{}, listBytes(empty.substr(0, labelsEnd)));
  EXPECT_EQ((CommandResult{"", EOFMessage}),
            listBytes(empty.substr(0, labelsEnd - 1)));
  EXPECT_EQ((CommandResult{"", EOFMessage}),
            listBytes(empty.substr(0, HeaderSize)));
  // Forty bytes still hold the name, so the database is recognised and its early end is reported.
  // An empty file has no name and counts as unsupported.
  EXPECT_EQ((CommandResult{"", EOFMessage}), listBytes(empty.substr(0, 40)));
  EXPECT_EQ((CommandResult{"", fixtures::UnsupportedMessage}), listBytes(""));
  EXPECT_EQ((CommandResult{"", fixtures::UnsupportedMessage}),
            listBytes(database("DatebookDB", {{0, 1, memoData("x")}})));
}

namespace {

// A database of |name| whose records hold |data| back to back from the
// first record offset X, with entries at X plus each of |offsets|.
std::string overlaid(const char* name, const std::string& data,
                     const std::vector<std::uint32_t>& offsets) {
  PdbDatabase db{name, {}, {}};
  // The entries must all exist before the first offset is asked for, because each one moves the
  // data further back. Their IDs count up from 0xa.
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    db.records.push_back({0, static_cast<std::uint32_t>(0xa + i), "", 0});
  }
  std::uint32_t first = static_cast<std::uint32_t>(firstRecordOffset(db));
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    db.records[i].offset = first + offsets[i];
  }
  // Only one record carries the bytes, so they are stored once and the other entries merely point
  // into them.
  db.records[0].data = data;
  return buildPdb(db);
}

}  // namespace

// A text ends at the next higher offset in the index, in whatever order the entries stand: with
// offsets 3, 0 and 5 over "abcdef", the entry at 3 shows "de" and the one at 0 shows "abc". Of
// several entries with the same offset, the last one gets the text and the others show none.
TEST(ListRecords, EveryTextEndsWhereTheNextRecordBegins) {
  const struct {
    const char* what;
    std::string bytes;
    // Only texts stop at the next record; the numbers before them do not. In the to-do case for
    // this, the first record is just a date, and its priority 1 is the next record's first byte.
    // That record reads its own date from the same byte: 0x0178 is year 0, month 11, day 24, thus
    // 1904/11/24.
    std::string listing;
  } cases[] = {
      {"a memo without its NUL",
       buildPdb({"MemoDB", {}, {{0, 0xa, "abc"}, {0, 0xb, "def"}}}),
       "---- 00000a () abc\n---- 00000b () def\n"},
      {"offsets shared by later entries",
       overlaid("MemoDB", "abcdef", {0, 1, 0, 1}),
       "---- 00000a () \n---- 00000b () \n---- 00000c () a\n"
       "---- 00000d () bcdef\n"},
      {"a shared offset that is also the next entry's",
       overlaid("MemoDB", "abcdef", {0, 0, 2}),
       "---- 00000a () \n---- 00000b () ab\n---- 00000c () cdef\n"},
      {"an index out of order", overlaid("MemoDB", "abcdef", {3, 0, 5, 0xFFFF}),
       "---- 00000a () de\n---- 00000b () abc\n---- 00000c () f\n"
       "---- 00000d () \n"},
      {"the last record runs to the end of the file",
       buildPdb({"MemoDB", {}, {{0, 0xa, memoData("a")}, {0, 0xb, "xyz"}}}),
       "---- 00000a () a\n---- 00000b () xyz\n"},
      {"a to-do description without its NUL",
       buildPdb({"ToDoDB",
                 {},
                 {{0, 0xa, toDoData(0xFFFF, 1, "first", "").substr(0, 8)},
                  {0, 0xb, toDoData(0xFFFF, 2, "second", "")}}}),
       "---- 00000a ()            [ ] 1 first\n"
       "---- 00000b ()            [ ] 2 second\n"},
      {"a to-do whose record ends with its description",
       buildPdb(
           {"ToDoDB",
            {},
            {{0, 0xa, toDoData(0xFFFF, 1, "first\nline", "").substr(0, 14)},
             {0, 0xb, toDoData(0xFFFF, 2, "", "note")}}}),
       "---- 00000a ()            [ ] 1 first\n"
       "---- 00000b ()            [ ] 2  [Note]\n"},
      {"a to-do whose numbers run into the next record",
       buildPdb({"ToDoDB",
                 {},
                 {{0, 0xa, "\xff\xff"},
                  {0, 0xb,
                   "\x01"
                   "x\0n\0"s}}}),
       "---- 00000a ()            [ ] 1 \n"
       "---- 00000b () 1904/11/24 [ ] 0 n\n"},
      {"an address text without its NUL",
       buildPdb({"AddressDB",
                 {},
                 {{0, 0xa, addressData(0, 3, {"Yamada"}).substr(0, 15)},
                  {0, 0xb, addressData(0, 1, {"Sato"})}}}),
       "---- 00000a () Yamada\n---- 00000b () Sato\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CommandResult{c.listing}, listBytes(c.bytes));
    // Lists the same bytes again with the built binary, from a file on disk, and expects the same
    // text with status 0.
    TempDir dir;
    dir.write("database.pdb", c.bytes);
    EXPECT_EQ((Outcome{0, c.listing, ""}),
              runMorvex({"v", "database.pdb"}, dir.path()));
  }
  // The record output still runs on to the NUL.
  EXPECT_EQ(CommandResult{"abcdef"}, printBytes(cases[0].bytes, 0xa));
}

TEST(ListRecords, ACraftedIndexCannotRepeatAText) {
  // 65535 entries alternate between two offsets over one text of 1.5 MiB
  // with neither a NUL nor a line end: each entry once showed all of it.
  std::string text(3 << 19, 't');
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t i = 0; i < 0xFFFF; ++i) {
    // Even entries point to the first byte and odd ones to the second. The last odd entry, 65533,
    // gets everything from the second byte on, and the last even one, 65534, gets the single byte
    // before it.
    offsets.push_back(i % 2);
  }
  std::string bytes = overlaid("MemoDB", text, offsets);
  CommandResult result = listBytes(bytes);
  EXPECT_EQ("", result.error);
  // The bound that must hold for any index: the listing may exceed the file by a fixed amount per
  // entry, never by a multiple of the data. Here the heads are 16 bytes each with their newline,
  // 1048560 in all, and the text adds its 1572864 bytes once.
  EXPECT_LE(result.out.size(),
            bytes.size() + offsets.size() * ListingLineOverhead);
  // The last two entries keep the data: one byte, and all the rest.
  EXPECT_EQ(0xFFFFu * std::string("---- 00000a () \n").size() + text.size(),
            result.out.size());
}
